# The command line, the help page's place and the data folder's lock; runs the
# real program too, with no display or an offscreen one.
kelpo_test(tst_launch LABEL unit SOURCES tst_launch.cpp LIBS kelpo_appcore Qt6::Network)
target_compile_definitions(tst_launch PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>")
add_dependencies(tst_launch kelpo)
