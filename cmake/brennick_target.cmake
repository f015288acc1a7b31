# What every target of ours is built with, in one place.
#
# brennick_target(<target> [FREESTANDING | DOS])
#   gives <target> the warnings our code builds without and the source root
#   as its include folder (passed on to what links a library).
#   FREESTANDING  the core's rules on the host: no exceptions, no RTTI, no
#                 hosted library, so that what DOS cannot build fails here.
#   DOS           16-bit code for DOS (BRENNICK_DOS_CXX_OPTIONS, which hold
#                 the core's rules as well, and BRENNICK_DOS_ASM_OPTIONS for
#                 its assembly), left out of the compile commands that make
#                 lint reads and of the sanitizer build.

include(${CMAKE_CURRENT_LIST_DIR}/dos_options.cmake)

function(brennick_target target)
  # Our own code builds without a warning.
  set(warnings -Wall -Wextra -Werror)
  # The core compiles unchanged for DOS: no exceptions, no RTTI, no heap, no
  # hosted library. Building it freestanding on the host as well keeps it
  # honest.
  set(freestanding -ffreestanding -fno-exceptions -fno-rtti)

  cmake_parse_arguments(PARSE_ARGV 1 ARG "FREESTANDING;DOS" "" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "brennick_target(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(ARG_FREESTANDING AND ARG_DOS)
    message(FATAL_ERROR "brennick_target(${target}): FREESTANDING or DOS, not both")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${warnings})
  if(ARG_FREESTANDING)
    target_compile_options(${target} PRIVATE ${freestanding})
  elseif(ARG_DOS)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${BRENNICK_DOS_CXX_OPTIONS}>"
      "$<$<COMPILE_LANGUAGE:ASM>:${BRENNICK_DOS_ASM_OPTIONS}>")
    # clang (make lint) cannot take gcc's 16-bit options; the host build of
    # the same sources is in the compile commands. No sanitizer runtime
    # exists for 16-bit code.
    set_target_properties(${target} PROPERTIES EXPORT_COMPILE_COMMANDS OFF BRENNICK_NO_SANITIZE ON)
  endif()
endfunction()
