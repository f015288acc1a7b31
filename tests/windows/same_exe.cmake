# brennick.exe built a second time, in a tree of its own (SCRATCH), from
# the same sources with the same toolchain, is the same to the byte as the
# build's (EXE): no time stamp, no path of a build folder in it.
#   cmake -DROOT=... -DEXE=... -DSCRATCH=... -DCORE=... -DHOST=... -P same_exe.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${ROOT}/platform/windows -B ${SCRATCH}
    -DCMAKE_TOOLCHAIN_FILE=${ROOT}/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DBRENNICK_ROOT=${ROOT}
    -DBRENNICK_CORE_SOURCES=${CORE} -DBRENNICK_HOST_SOURCES=${HOST} -DBRENNICK_WINDOWS_TESTS=OFF
  OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the second tree did not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH} --target brennick -j 8 OUTPUT_QUIET RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the second tree did not build")
endif()
file(SHA256 ${EXE} first)
file(SHA256 ${SCRATCH}/brennick.exe second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "brennick.exe built again differs: ${first} and ${second}")
endif()
message(STATUS "brennick.exe built again is the same: ${first}")
file(REMOVE_RECURSE ${SCRATCH})
