# The update services' suites: one runner per file, its tests named after
# the file (update_check.*, installer_download.*), so each can be run alone.
# They share a loopback HTTPS server and a signer of release keys.
add_library(vmr_update_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/https_test_server.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/support/test_signer.cpp)
target_include_directories(vmr_update_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support
                                                          ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vmr_update_test_support PUBLIC vmr::app OpenSSL::SSL OpenSSL::Crypto GTest::gtest)
target_compile_options(vmr_update_test_support PRIVATE ${VMR_WARNINGS})

# The program that an installer test starts: it writes its arguments beside
# itself.
add_executable(vmr_installer_recorder ${CMAKE_CURRENT_LIST_DIR}/support/installer_recorder.cpp)

file(GLOB update_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(src ${update_tests})
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_test$" "" suite ${stem})
  add_executable(vmr_${suite}_tests ${src})
  target_link_libraries(vmr_${suite}_tests PRIVATE vmr_update_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(vmr_${suite}_tests PRIVATE ${VMR_WARNINGS})
  target_compile_definitions(vmr_${suite}_tests PRIVATE
    VMR_INSTALLER_RECORDER="$<TARGET_FILE:vmr_installer_recorder>"
    VMR_VERSION_ORDER_CASES="${PROJECT_SOURCE_DIR}/ui/tests/fixtures/version-order.json")
  add_dependencies(vmr_${suite}_tests vmr_installer_recorder)
  gtest_discover_tests(vmr_${suite}_tests TEST_PREFIX "${suite}." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${VMR_TEST_ENVIRONMENT}")
endforeach()
