# The page is the same bytes for one commit: builds it again in a build
# tree of its own under SCRATCH, with the settings the build's own web tree
# (WASM_DIR) was configured with, and compares it with the build's page
# (PAGE_DIR), both files.
#   cmake -DWASM_DIR=... -DPAGE_DIR=... -DSCRATCH=... -P same_bytes.cmake
foreach(variable BRENNICK_ROOT BRENNICK_CORE_SOURCES CMAKE_TOOLCHAIN_FILE)
  file(STRINGS ${WASM_DIR}/CMakeCache.txt line REGEX "^${variable}:[A-Z]+=")
  string(REGEX REPLACE "^[^=]*=" "" ${variable} "${line}")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${BRENNICK_ROOT}/platform/web -B ${SCRATCH}/tree
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release -DBRENNICK_ROOT=${BRENNICK_ROOT}
    "-DBRENNICK_CORE_SOURCES=${BRENNICK_CORE_SOURCES}" -DBRENNICK_PAGE_DIR=${SCRATCH}/page
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the second build tree was not configured")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/tree --target brennick_page OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page was not built a second time")
endif()
foreach(file index.html brennick.js)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PAGE_DIR}/${file} ${SCRATCH}/page/${file}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${file} built again differs from ${PAGE_DIR}/${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "the page built again is the same to the byte")
