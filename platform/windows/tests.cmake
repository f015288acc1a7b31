# The Windows test programs (tests/windows), built here by mingw-w64 with
# GoogleTest from its sources, and run under wine (tests/windows/wine.sh,
# the toolchain's emulator): each case a ctest entry of the top-level build
# (label windows, tests/windows/CMakeLists.txt), listed when ctest starts. A
# case that wine cannot run truthfully skips, saying why, and ctest counts
# it as skipped.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRENNICK_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
target_link_options(gtest PUBLIC -static)

enable_testing()
include(GoogleTest)

set(brennick_windows_tests ${BRENNICK_ROOT}/tests/windows)
set(brennick_tests_dir ${PROJECT_BINARY_DIR}/tests)

add_library(brennick_windows_test_support STATIC ${brennick_windows_tests}/support.cpp)
target_compile_options(brennick_windows_test_support PRIVATE ${warnings})
target_link_libraries(brennick_windows_test_support PUBLIC gtest)
target_include_directories(brennick_windows_test_support PUBLIC ${BRENNICK_ROOT})

# brennick.exe with chosen failures of its deletes and renames, and a stop
# at a chosen write (faulty_main.cpp).
add_executable(brennick_faulty ${brennick_windows_tests}/faulty_main.cpp $<TARGET_OBJECTS:brennick_windows_core>)
target_compile_options(brennick_faulty PRIVATE ${warnings})
target_link_libraries(brennick_faulty PRIVATE brennick_windows_platform)
target_link_options(brennick_faulty PRIVATE -static -Wl,--wrap=plat_delete -Wl,--wrap=plat_rename
  -Wl,--wrap=svc_write)
set_target_properties(brennick_faulty PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${brennick_tests_dir})

# A program on the console it was started on, whatever its parent gave it
# (console_launch.cpp), for the console's rows.
add_executable(brennick_console_launch ${brennick_windows_tests}/console_launch.cpp)
target_compile_options(brennick_console_launch PRIVATE ${warnings})
target_link_options(brennick_console_launch PRIVATE -static -municode)
set_target_properties(brennick_console_launch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${brennick_tests_dir})

# A program of cases: brennick_windows_gtest(<name> <source>...). Its
# programs are found beside it: BRENNICK_EXE, BRENNICK_FAULTY and
# BRENNICK_CONSOLE_LAUNCH, relative to its own folder.
# A Linux folder that holds QBASIC.EXE beside qbasic.exe, which no Windows
# call makes: made by the top-level build's ctest before the rows that
# want it (BRENNICK_LOOK_ALIKES, tests/windows/CMakeLists.txt), as wine names it.
set(brennick_look_alikes ${PROJECT_BINARY_DIR}/look-alikes)
string(REPLACE "/" "\\" brennick_look_alikes_wine "Z:${brennick_look_alikes}")

function(brennick_windows_gtest name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:brennick_windows_core>)
  target_compile_options(${name} PRIVATE ${warnings})
  target_compile_definitions(${name} PRIVATE BRENNICK_EXE="..\\\\brennick.exe" BRENNICK_FAULTY="brennick_faulty.exe"
    BRENNICK_CONSOLE_LAUNCH="brennick_console_launch.exe")
  target_link_libraries(${name} PRIVATE brennick_windows_test_support brennick_windows_platform gtest_main)
  target_link_options(${name} PRIVATE -static)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${brennick_tests_dir})
  add_dependencies(${name} brennick brennick_faulty brennick_console_launch)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "Windows." DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS windows SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 300
      ENVIRONMENT "BRENNICK_LOOK_ALIKES=${brennick_look_alikes_wine}" FIXTURES_REQUIRED windows_look_alikes)
endfunction()

brennick_windows_gtest(windows_mainflow_tests ${brennick_windows_tests}/mainflow_test.cpp)
brennick_windows_gtest(windows_fileservices_tests ${brennick_windows_tests}/files_test.cpp)
brennick_windows_gtest(windows_folders_tests ${brennick_windows_tests}/folders_test.cpp)
brennick_windows_gtest(windows_lock_tests ${brennick_windows_tests}/lock_test.cpp)
brennick_windows_gtest(windows_places_tests ${brennick_windows_tests}/places_test.cpp)
brennick_windows_gtest(windows_services_tests ${brennick_windows_tests}/services_test.cpp
  ${brennick_windows_tests}/file_ops_test.cpp)
brennick_windows_gtest(windows_console_tests ${brennick_windows_tests}/console_test.cpp)
# CreatePseudoConsole, which mingw-w64 declares from Windows 10 1809 on.
target_compile_definitions(windows_console_tests PRIVATE NTDDI_VERSION=0x0A000006)
# README.md's Windows section, read by its own row (readme_test.cpp) where
# wine finds the sources: under Z:, the Linux root.
brennick_windows_gtest(windows_readme_tests ${brennick_windows_tests}/readme_test.cpp)
string(REPLACE "/" "\\\\" brennick_readme_wine "Z:${BRENNICK_ROOT}/README.md")
target_compile_definitions(windows_readme_tests PRIVATE BRENNICK_README="${brennick_readme_wine}")
