# Times the real program's Type through the desktop portal under headless
# GNOME and KDE Plasma against a bare portal script (label wayland: short
# runs check that every text arrives).
add_executable(bench_type_portal ${CMAKE_CURRENT_SOURCE_DIR}/bench_type_portal.cpp ${CMAKE_CURRENT_SOURCE_DIR}/TypeBench.h)
target_include_directories(bench_type_portal PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_type_portal PRIVATE kelpo_store Qt6::Gui Qt6::DBus Qt6::Test)
target_compile_definitions(bench_type_portal PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>"
                           TYPETARGET_EXE="$<TARGET_FILE:kelpo_typetarget>"
                           ATSPI_PY="${CMAKE_SOURCE_DIR}/tests/support/atspi.py"
                           PORTAL_KEYS_PY="${CMAKE_SOURCE_DIR}/tests/support/portal_keys.py")
add_dependencies(bench_type_portal kelpo kelpo_typetarget)
foreach(desktop gnome kde)
  add_test(NAME bench_type_${desktop}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-${desktop}.sh $<TARGET_FILE:bench_type_portal> --rounds 1)
  set_tests_properties(bench_type_${desktop} PROPERTIES LABELS wayland TIMEOUT 180)
endforeach()
