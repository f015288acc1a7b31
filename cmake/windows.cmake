# The Windows program (platform/windows), built by mingw-w64 in a build tree
# of its own, BINARY_DIR/windows, which this configures with
# cmake/mingw-w64.cmake and builds with every build of this one: the
# program, build/windows/brennick.exe, and with the tests the Windows test
# programs of tests/windows, whose cases ctest runs under wine (label
# windows, tests/windows/CMakeLists.txt).
find_program(BRENNICK_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(BRENNICK_WINE wine)
set(BRENNICK_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)

if(NOT BRENNICK_MINGW_CXX)
  message(STATUS "No mingw-w64 (x86_64-w64-mingw32-g++-posix): brennick.exe is not built, and its tests are skipped")
  set(BRENNICK_WINDOWS_BUILT OFF)
  return()
endif()
set(BRENNICK_WINDOWS_BUILT ON)
set(BRENNICK_WINDOWS_EXE ${BRENNICK_WINDOWS_DIR}/brennick.exe)

# GoogleTest's sources, which the tree builds for Windows itself.
set(BRENNICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for the test programs of other builds")

include(ExternalProject)
ExternalProject_Add(brennick_windows
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows
  BINARY_DIR ${BRENNICK_WINDOWS_DIR}
  CMAKE_CACHE_ARGS
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_CURRENT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DBRENNICK_ROOT:PATH=${CMAKE_CURRENT_SOURCE_DIR}
    -DBRENNICK_CORE_SOURCES:STRING=${BRENNICK_CORE_SOURCES}
    -DBRENNICK_HOST_SOURCES:STRING=${BRENNICK_HOST_SOURCES}
    -DBRENNICK_WINDOWS_TESTS:BOOL=${BRENNICK_TESTS}
    -DBRENNICK_GTEST_SOURCE:PATH=${BRENNICK_GTEST_SOURCE}
    -DCMAKE_EXPORT_COMPILE_COMMANDS:BOOL=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${BRENNICK_WINDOWS_DIR}
  INSTALL_COMMAND ""
  # Its own build decides what is out of date.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD OFF)
ExternalProject_Add_StepTargets(brennick_windows configure)

# The program alone, for the ZIP: make dist builds no tests.
add_custom_target(brennick_windows_program
  COMMAND ${CMAKE_COMMAND} --build ${BRENNICK_WINDOWS_DIR} --target brennick
  DEPENDS brennick_windows-configure
  BYPRODUCTS ${BRENNICK_WINDOWS_EXE}
  VERBATIM)

# make dist's ZIP for Windows (packaging/windows_zip.py): brennick.exe with
# README.md's Windows section and the licence as Windows text.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(BRENNICK_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/package/brennick-windows.zip)
  add_custom_command(OUTPUT ${BRENNICK_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_zip.py
      --source ${CMAKE_CURRENT_SOURCE_DIR} --program ${BRENNICK_WINDOWS_EXE} --output ${BRENNICK_WINDOWS_ZIP}
    DEPENDS brennick_windows_program ${BRENNICK_WINDOWS_EXE} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_zip.py
      ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
    COMMENT "The Windows ZIP: ${BRENNICK_WINDOWS_ZIP}"
    VERBATIM)
  add_custom_target(brennick_windows_zip DEPENDS ${BRENNICK_WINDOWS_ZIP})
endif()
