# The embedded front end: every file of VMR_UI_DIST_DIR, Brotli-compressed at
# build time and linked into vmr_app_assets as a table in the order of
# VMR_UI_ORDER_FILE (sorted by path without one). The policy sent with
# /index.html is the text of VMR_UI_CSP_FILE. The front end's build points
# all three at its output and adds its build target to
# vmr_app_assets_generate's dependencies. The window tests embed the
# placeholder page instead (vmr_app_placeholder_assets).
set(VMR_UI_DIST_DIR "${CMAKE_CURRENT_SOURCE_DIR}/placeholder" CACHE PATH
    "Folder whose files are embedded and served under vmr-app://localhost/")
set(VMR_UI_CSP_FILE "${CMAKE_CURRENT_SOURCE_DIR}/placeholder_csp.txt" CACHE FILEPATH
    "Text file holding the content-security policy of /index.html")
set(VMR_UI_ORDER_FILE "" CACHE FILEPATH
    "Text file listing the table's paths in order, one a line (empty: sorted by path)")

find_program(VMR_BROTLI brotli REQUIRED)

# vmr_embed_assets(TARGET FUNCTION DIST CSP ORDER): the library TARGET whose
# function FUNCTION() answers the table of DIST's files.
function(vmr_embed_assets target function dist csp order)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(cpp ${out_dir}/embedded_assets.cpp)
  add_custom_target(${target}_generate
    COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${dist} -DCSP_FILE=${csp} -DORDER_FILE=${order}
            -DFUNCTION=${function} -DOUT_DIR=${out_dir} -DBROTLI=${VMR_BROTLI}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/generate_assets.cmake
    BYPRODUCTS ${cpp}
    COMMENT "Embedding ${dist}"
    VERBATIM)
  add_library(${target} STATIC ${cpp})
  add_dependencies(${target} ${target}_generate)
  target_link_libraries(${target} PUBLIC vmr::app)
endfunction()

vmr_embed_assets(vmr_app_assets embedded_asset_table "${VMR_UI_DIST_DIR}" "${VMR_UI_CSP_FILE}" "${VMR_UI_ORDER_FILE}")
if(VMR_BUILD_TESTS)
  vmr_embed_assets(vmr_app_placeholder_assets placeholder_asset_table
                   ${CMAKE_CURRENT_SOURCE_DIR}/placeholder ${CMAKE_CURRENT_SOURCE_DIR}/placeholder_csp.txt "")
endif()
