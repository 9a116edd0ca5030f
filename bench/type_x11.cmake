# Times the real program's Type in an X11 session against xdotool (label
# x11: a short run checks that every text arrives).
find_package(X11 REQUIRED)
add_executable(bench_type_x11 ${CMAKE_CURRENT_SOURCE_DIR}/bench_type_x11.cpp ${CMAKE_CURRENT_SOURCE_DIR}/TypeBench.h)
target_include_directories(bench_type_x11 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_type_x11 PRIVATE kelpo_store Qt6::Gui Qt6::Test X11::X11 X11::Xtst)
target_compile_definitions(bench_type_x11 PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>"
                           TYPETARGET_EXE="$<TARGET_FILE:kelpo_typetarget>")
add_dependencies(bench_type_x11 kelpo kelpo_typetarget)
add_test(NAME bench_type_x11 COMMAND bench_type_x11 --rounds 1)
set_tests_properties(bench_type_x11 PROPERTIES LABELS x11 TIMEOUT 120)
