# The GTK 3 / WebKitGTK 4.1 forms of the platform and the velmora program.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

add_library(vmr_app_gtk STATIC
  platform/gtk_app.cpp platform/gtk_services.cpp platform/main_window.cpp
  platform/uri_schemes.cpp platform/web_bridge.cpp)
target_include_directories(vmr_app_gtk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(vmr_app_gtk PUBLIC vmr_app_linux vmr_app_assets vmr::app PkgConfig::GTK3 PkgConfig::WEBKIT)
target_compile_options(vmr_app_gtk PRIVATE ${VMR_WARNINGS})

add_executable(velmora main.cpp)
target_link_libraries(velmora PRIVATE vmr_app_gtk)
target_compile_options(velmora PRIVATE ${VMR_WARNINGS})

if(VMR_BUILD_TESTS)
  # Tests of the real window. Each runs under its own X server and session
  # bus, so no test hands off to another; they hold one lock because
  # xvfb-run -a can pick the same display when started at the same moment.
  find_program(VMR_XVFB_RUN xvfb-run REQUIRED)
  find_program(VMR_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  # A screen of a desktop's size, so that the window fits below its
  # maximised size and can be moved about.
  set(VMR_GUI_RUNNER ${VMR_XVFB_RUN} -a -s "-screen 0 1920x1080x24" ${VMR_DBUS_RUN_SESSION} --)
  # The window manager and the pointer for the drag tests.
  find_program(VMR_OPENBOX openbox REQUIRED)
  find_program(VMR_XDOTOOL xdotool REQUIRED)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/*_test.cpp)
  add_executable(vmr_app_gui_tests ${gui_tests})
  target_include_directories(vmr_app_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(vmr_app_gui_tests PRIVATE vmr_app_gtk vmr_app_placeholder_assets PkgConfig::X11 GTest::gtest GTest::gtest_main)
  target_compile_options(vmr_app_gui_tests PRIVATE ${VMR_WARNINGS})
  target_compile_definitions(vmr_app_gui_tests PRIVATE VMR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                    VMR_OPENBOX="${VMR_OPENBOX}" VMR_XDOTOOL="${VMR_XDOTOOL}")
  # Each case runs through the runner (read by gtest_discover_tests).
  set_property(TARGET vmr_app_gui_tests PROPERTY CROSSCOMPILING_EMULATOR ${VMR_GUI_RUNNER})
  gtest_discover_tests(vmr_app_gui_tests DISCOVERY_TIMEOUT 120 TEST_PREFIX "gui."
    PROPERTIES LABELS gui TIMEOUT 120 RESOURCE_LOCK x_server ENVIRONMENT "${VMR_TEST_ENVIRONMENT}")

  file(GLOB gui_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/*.sh)
  foreach(t ${gui_scripts})
    get_filename_component(tname ${t} NAME_WE)
    add_test(NAME gui.${tname} COMMAND bash ${t} $<TARGET_FILE:velmora>)
    set_tests_properties(gui.${tname} PROPERTIES LABELS gui TIMEOUT 180 RESOURCE_LOCK x_server
                                                 ENVIRONMENT "${VMR_TEST_ENVIRONMENT}")
  endforeach()
endif()
