# The web page (platform/web), built by emscripten in a build tree of its
# own, BINARY_DIR/wasm, which this configures with emscripten's toolchain and
# builds with every build of this one. The page itself goes into
# BINARY_DIR/web: index.html and its one script, brennick.js. With the tests,
# the core's own test programs are built there for WebAssembly too.
#
# Debian's emscripten works offline from a cache it ships frozen, so
# EM_CACHE must stay unset (a cache of one's own has nothing in it), and it
# loads JavaScript modules of Debian's (acorn) that a node from elsewhere
# does not look for: NODE_PATH names their folder.
find_program(BRENNICK_EMXX em++)
find_program(BRENNICK_NODE node)
set(BRENNICK_NODE_PATH /usr/share/nodejs CACHE PATH "Where the JavaScript modules that emscripten loads are")
set(BRENNICK_PAGE_DIR ${CMAKE_BINARY_DIR}/web)
set(BRENNICK_WASM_DIR ${CMAKE_BINARY_DIR}/wasm)

if(NOT BRENNICK_EMXX OR NOT BRENNICK_NODE)
  message(STATUS "No emscripten (em++) or node: the web page is not built, and its tests are skipped")
  set(BRENNICK_WEB_BUILT OFF)
  return()
endif()

# em++ is a link to the wrapper in emscripten's own folder, beside its CMake
# toolchain.
get_filename_component(brennick_emscripten_dir ${BRENNICK_EMXX} REALPATH)
get_filename_component(brennick_emscripten_dir ${brennick_emscripten_dir} DIRECTORY)
set(BRENNICK_EMSCRIPTEN_TOOLCHAIN ${brennick_emscripten_dir}/cmake/Modules/Platform/Emscripten.cmake
  CACHE FILEPATH "emscripten's CMake toolchain")
if(NOT EXISTS ${BRENNICK_EMSCRIPTEN_TOOLCHAIN})
  message(STATUS "No emscripten toolchain at ${BRENNICK_EMSCRIPTEN_TOOLCHAIN}: the web page is not built")
  set(BRENNICK_WEB_BUILT OFF)
  return()
endif()
set(BRENNICK_WEB_BUILT ON)

set(brennick_emscripten_env ${CMAKE_COMMAND} -E env --unset=EM_CACHE NODE_PATH=${BRENNICK_NODE_PATH})
# The tree is built by a make of its own where this one is a make's: written
# as $(MAKE), it joins the jobs of the make that runs this build (make -j),
# which cmake --build's make would not be handed.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(brennick_wasm_build ${brennick_emscripten_env} $(MAKE))
else()
  set(brennick_wasm_build ${brennick_emscripten_env} ${CMAKE_COMMAND} --build <BINARY_DIR> --target)
endif()
include(ExternalProject)
ExternalProject_Add(brennick_web
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/web
  BINARY_DIR ${BRENNICK_WASM_DIR}
  CMAKE_COMMAND ${brennick_emscripten_env} ${CMAKE_COMMAND}
  CMAKE_CACHE_ARGS
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${BRENNICK_EMSCRIPTEN_TOOLCHAIN}
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DBRENNICK_ROOT:PATH=${CMAKE_CURRENT_SOURCE_DIR}
    -DBRENNICK_CORE_SOURCES:STRING=${BRENNICK_CORE_SOURCES}
    -DBRENNICK_PAGE_DIR:PATH=${BRENNICK_PAGE_DIR}
    -DBRENNICK_WEB_TESTS:BOOL=${BRENNICK_TESTS}
    -DBRENNICK_GTEST_SOURCE:PATH=/usr/src/googletest
    -DBRENNICK_NODE:FILEPATH=${BRENNICK_NODE}
  # The page alone: the packages need no more (make dist).
  BUILD_COMMAND ${brennick_wasm_build} brennick_page
  INSTALL_COMMAND ""
  # Its own build decides what is out of date.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD OFF)
# With the tests, the rest of the tree (the core's test programs) is built
# with every build, after the page.
if(BRENNICK_TESTS)
  ExternalProject_Add_Step(brennick_web test_programs
    COMMAND ${brennick_wasm_build} all
    WORKING_DIRECTORY ${BRENNICK_WASM_DIR}
    DEPENDEES build
    ALWAYS ON
    EXCLUDE_FROM_MAIN ON)
  ExternalProject_Add_StepTargets(brennick_web test_programs)
  add_custom_target(brennick_web_tests ALL)
  add_dependencies(brennick_web_tests brennick_web-test_programs)
endif()

# make dist's ZIP of the page (packaging/web_zip.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(BRENNICK_WEB_ZIP ${CMAKE_BINARY_DIR}/package/brennick-web.zip)
  add_custom_command(OUTPUT ${BRENNICK_WEB_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web_zip.py
      --source ${CMAKE_CURRENT_SOURCE_DIR} --page ${BRENNICK_PAGE_DIR} --output ${BRENNICK_WEB_ZIP}
    DEPENDS brennick_web ${BRENNICK_PAGE_DIR}/brennick.js ${BRENNICK_PAGE_DIR}/index.html
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web_zip.py ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
    COMMENT "The page's ZIP: ${BRENNICK_WEB_ZIP}"
    VERBATIM)
  add_custom_target(brennick_web_zip DEPENDS ${BRENNICK_WEB_ZIP})
endif()
