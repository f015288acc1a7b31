# The core's own test programs that build for WebAssembly, each case a ctest
# entry run under node (label web): the counted String and FINDTEXT, which
# need no files. The programs on files go through the host's platform or its
# simulation, which are POSIX.
if(NOT EXISTS ${BRENNICK_GTEST_SOURCE}/CMakeLists.txt)
  message(STATUS "No GoogleTest sources in ${BRENNICK_GTEST_SOURCE}: the core's tests are not built for WebAssembly")
  return()
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRENNICK_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)

enable_testing()
include(GoogleTest)
# node runs a test program (one script, the WebAssembly inside); the
# listing of its cases too, when ctest starts.
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRENNICK_NODE})

function(brennick_wasm_gtest name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${warnings})
  target_include_directories(${name} PRIVATE ${BRENNICK_ROOT})
  target_link_libraries(${name} PRIVATE brennick_web_platform gtest_main)
  target_link_options(${name} PRIVATE -sASYNCIFY -sSINGLE_FILE -sENVIRONMENT=node)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "Web." PROPERTIES LABELS web)
endfunction()

brennick_wasm_gtest(core_tests ${BRENNICK_ROOT}/tests/core/string_test.cpp)
brennick_wasm_gtest(findtext_tests ${BRENNICK_ROOT}/tests/patch/findtext_test.cpp)
