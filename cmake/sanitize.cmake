# Sanitizer options for the host targets of every folder. A target that sets
# BRENNICK_NO_SANITIZE is left alone: 16-bit code (brennick_target(... DOS)
# sets it), for which no sanitizer runtime exists, and a library preloaded
# into other programs.
#
#  BRENNICK_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer, and the
#    first report ends the process with an error.
#  BRENNICK_FUZZ: the same, plus libFuzzer's coverage instrumentation in the
#    code under test (the fuzz targets link libFuzzer themselves).

set(BRENNICK_SANITIZER_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)

function(brennick_sanitize_targets_in dir compile_options link_options)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(no_sanitize ${target} BRENNICK_NO_SANITIZE)
    if(no_sanitize)
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${compile_options})
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_link_options(${target} PRIVATE ${link_options})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    brennick_sanitize_targets_in(${subdir} "${compile_options}" "${link_options}")
  endforeach()
endfunction()

function(brennick_sanitize_host_targets top)
  if(BRENNICK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "BRENNICK_FUZZ needs clang++ (configure with CXX=clang++)")
    endif()
    brennick_sanitize_targets_in(${top}
      "${BRENNICK_SANITIZER_OPTIONS};-fsanitize=fuzzer-no-link" "${BRENNICK_SANITIZER_OPTIONS}")
  elseif(BRENNICK_SANITIZE)
    brennick_sanitize_targets_in(${top} "${BRENNICK_SANITIZER_OPTIONS}" "${BRENNICK_SANITIZER_OPTIONS}")
  endif()
endfunction()
