# Type It In on the main window: the Variables tab, the Type button with the
# editor window and the player.
kelpo_test(tst_variables LABEL unit SOURCES tst_variables.cpp support/MainFixture.h support/ScriptedTii.h LIBS kelpo_app)
kelpo_test(tst_typeitin_main LABEL unit SOURCES tst_typeitin_main.cpp support/MainFixture.h support/ScriptedTii.h
           support/RecordingKeyboard.h LIBS kelpo_app)

# The real program typing into a separate target program in a real X server.
kelpo_test(tst_kelpo_type_x11 LABEL x11 SOURCES tst_kelpo_type_x11.cpp LIBS kelpo_store Qt6::Gui)
target_compile_definitions(tst_kelpo_type_x11 PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>"
                           TYPETARGET_EXE="$<TARGET_FILE:kelpo_typetarget>")
add_dependencies(tst_kelpo_type_x11 kelpo kelpo_typetarget)

# The real program typing into a separate program's window inside a private
# headless desktop (label wayland): kelpo_desktop_test(name WITH script
# [SOURCES ...] [LIBS ...] [SWAY_CLICK]) builds the test, which runs through
# `script` (with-sway.sh, with-gnome.sh or with-kde.sh, and any of its
# arguments); SWAY_CLICK adds the virtual pointer that clicks under sway.
function(kelpo_desktop_test name)
  cmake_parse_arguments(T "SWAY_CLICK" "TIMEOUT" "WITH;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${name}.cpp support/KelpoTypeRun.h support/TypeTarget.h ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test kelpo_store Qt6::Gui ${T_LIBS})
  if(T_SWAY_CLICK)
    target_sources(${name} PRIVATE support/Sway.h support/SwayTypeButton.h support/VirtualPointer.cpp
                   support/VirtualPointer.h)
    kelpo_wayland_protocol(${name} ${CMAKE_CURRENT_SOURCE_DIR}/protocols/wlr-virtual-pointer-unstable-v1.xml)
    target_link_libraries(${name} PRIVATE PkgConfig::WAYLAND_CLIENT)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE KELPO_EXE="$<TARGET_FILE:kelpo>"
                             TYPETARGET_EXE="$<TARGET_FILE:kelpo_typetarget>" KELPO_APP_ID="${KELPO_APP_ID}"
                             ATSPI_PY="${CMAKE_CURRENT_SOURCE_DIR}/support/atspi.py"
                             PORTAL_KEYS_PY="${CMAKE_CURRENT_SOURCE_DIR}/support/portal_keys.py"
                             GTKTARGET_EXE="${CMAKE_CURRENT_SOURCE_DIR}/support/gtktarget.py")
  add_dependencies(${name} kelpo kelpo_typetarget)
  set(scriptArgs ${T_WITH})
  list(POP_FRONT scriptArgs script)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script} ${scriptArgs} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS wayland TIMEOUT ${T_TIMEOUT})
endfunction()

# A native Wayland client under sway, which types through its own virtual
# keyboard.
kelpo_desktop_test(tst_kelpo_type_wayland WITH with-sway.sh SWAY_CLICK TIMEOUT 120)
# GNOME's desktop portal; Type and the portal's dialog pressed through AT-SPI.
kelpo_desktop_test(tst_kelpo_type_gnome WITH with-gnome.sh LIBS kelpo_portalkeyboard TIMEOUT 180)
# X11 windows (Qt, GTK and Chromium) under sway's XWayland.
kelpo_desktop_test(tst_kelpo_type_xwayland WITH with-sway.sh --xwayland SWAY_CLICK TIMEOUT 180)
# The same where sway gives its keyboards the German layout.
add_test(NAME tst_kelpo_type_xwayland_de
         COMMAND env XKB_DEFAULT_LAYOUT=de ${PROJECT_SOURCE_DIR}/scripts/with-sway.sh --xwayland
                 $<TARGET_FILE:tst_kelpo_type_xwayland>)
set_tests_properties(tst_kelpo_type_xwayland_de PROPERTIES LABELS wayland TIMEOUT 180)
# KDE Plasma's desktop portal: KWin activates windows through its scripts,
# Type is pressed and Kelpo's messages read through AT-SPI.
kelpo_desktop_test(tst_kelpo_type_kde WITH with-kde.sh SOURCES support/KWin.h LIBS kelpo_portalkeyboard TIMEOUT 120)
