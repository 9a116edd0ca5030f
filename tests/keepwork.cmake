# The real program keeps the user's work: saves soon after changes, saves on
# the signals that end it, takes in other programs' versions of its files.
kelpo_test(tst_keepwork_x11 LABEL x11 SOURCES tst_keepwork_x11.cpp support/KelpoX11.h LIBS Qt6::Core)
target_compile_definitions(tst_keepwork_x11 PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>")
add_dependencies(tst_keepwork_x11 kelpo)
