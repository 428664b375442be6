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
