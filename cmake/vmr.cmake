# Shared build rules. Every library is laid out the same way:
#   libs/<name>/include/vmr/<name>/*.hpp   public headers
#   libs/<name>/src/*.cpp                  sources (globbed)
#   libs/<name>/tests/*_test.cpp           GoogleTest cases (globbed into one runner)

set(VMR_WARNINGS -Wall -Wextra -Wpedantic)
# Every test runs with the suppressions of the desktop libraries' lifelong
# allocations (cmake/lsan.supp).
set(VMR_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")

if(VMR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GTK links programs with --export-dynamic, so our instrumented copies of
  # the standard library's inline functions would stand in for WebKit's own,
  # whose objects (built without RTTI) then fail the vptr check. Kept hidden,
  # each library uses its own copy.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
  add_link_options(-fsanitize=address,undefined)
endif()

# clang (the fuzz build) needs libstdc++'s <expected>, which it gates on the
# C++20 concepts feature macro that clang 16 implements but does not announce.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
endif()

function(vmr_library name)
  # STAGED: the sources and tests sit in one folder per stage under src/ and tests/.
  cmake_parse_arguments(ARG "STAGED" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(glob GLOB)
  if(ARG_STAGED)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(srcs)
    add_library(vmr_${name} STATIC ${srcs})
    target_include_directories(vmr_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(vmr_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(vmr_${name} PRIVATE ${VMR_WARNINGS})
  else()
    add_library(vmr_${name} INTERFACE)
    target_include_directories(vmr_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(vmr_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vmr::${name} ALIAS vmr_${name})

  if(VMR_BUILD_TESTS)
    file(${glob} tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      add_executable(vmr_${name}_tests ${tests})
      target_include_directories(vmr_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                           ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(vmr_${name}_tests PRIVATE vmr_${name} GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_options(vmr_${name}_tests PRIVATE ${VMR_WARNINGS})
      target_compile_definitions(vmr_${name}_tests PRIVATE
        VMR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VMR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      gtest_discover_tests(vmr_${name}_tests DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "${VMR_TEST_ENVIRONMENT}")
    endif()
  endif()
endfunction()
