# The embedded front end: every file of VMR_UI_DIST_DIR, Brotli-compressed at
# build time and linked into vmr_app_assets as a sorted table. The policy
# sent with /index.html is the text of VMR_UI_CSP_FILE. The front end's build
# points both at its output and adds its build target to
# vmr_app_assets_generate's dependencies.
set(VMR_UI_DIST_DIR "${CMAKE_CURRENT_SOURCE_DIR}/placeholder" CACHE PATH
    "Folder whose files are embedded and served under vmr-app://localhost/")
set(VMR_UI_CSP_FILE "${CMAKE_CURRENT_SOURCE_DIR}/placeholder_csp.txt" CACHE FILEPATH
    "Text file holding the content-security policy of /index.html")

find_program(VMR_BROTLI brotli REQUIRED)
set(vmr_assets_cpp ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets/embedded_assets.cpp)
add_custom_target(vmr_app_assets_generate
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${VMR_UI_DIST_DIR} -DCSP_FILE=${VMR_UI_CSP_FILE}
          -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/embedded_assets -DBROTLI=${VMR_BROTLI}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/generate_assets.cmake
  BYPRODUCTS ${vmr_assets_cpp}
  COMMENT "Embedding the front end from ${VMR_UI_DIST_DIR}"
  VERBATIM)
add_library(vmr_app_assets STATIC ${vmr_assets_cpp})
add_dependencies(vmr_app_assets vmr_app_assets_generate)
target_link_libraries(vmr_app_assets PUBLIC vmr::app)
