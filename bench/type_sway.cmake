# Times the real program's Type under headless sway with XWayland against
# wtype (label wayland: a short run checks that every text arrives).
add_executable(bench_type_sway ${CMAKE_CURRENT_SOURCE_DIR}/bench_type_sway.cpp ${CMAKE_CURRENT_SOURCE_DIR}/TypeBench.h
               ${CMAKE_SOURCE_DIR}/tests/support/VirtualPointer.cpp)
kelpo_wayland_protocol(bench_type_sway ${CMAKE_SOURCE_DIR}/tests/protocols/wlr-virtual-pointer-unstable-v1.xml)
target_include_directories(bench_type_sway PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_type_sway PRIVATE kelpo_store Qt6::Gui Qt6::Test PkgConfig::WAYLAND_CLIENT)
target_compile_definitions(bench_type_sway PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>"
                           TYPETARGET_EXE="$<TARGET_FILE:kelpo_typetarget>")
add_dependencies(bench_type_sway kelpo kelpo_typetarget)
add_test(NAME bench_type_sway
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-sway.sh --xwayland $<TARGET_FILE:bench_type_sway> --rounds 1)
set_tests_properties(bench_type_sway PROPERTIES LABELS wayland TIMEOUT 180)
