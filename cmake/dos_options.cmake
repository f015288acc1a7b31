# The g++ options of every 16-bit DOS object, the core's included: given by
# brennick_target(... DOS) (cmake/brennick_target.cmake) to brennick_core_m16,
# the core as the DOS build sees it, and to the objects of each .COM program
# (platform/dos/CMakeLists.txt), whose assembly sources get the ASM options.
#  -m16 -march=i386     32-bit code with 16-bit prefixes, no later
#                       instructions (DOSBox's normal core lacks cmov)
#  -fno-pic -fno-pie    Debian builds PIE by default, which wants a PC thunk
#  -fcf-protection=none no endbr32
#  -fno-threadsafe-statics, -fno-asynchronous-unwind-tables,
#  -fno-stack-protector no run-time support for any of them in a .COM
#  -ffunction-sections -fdata-sections  so that ld drops what is not used
#  -malign-data=abi     data aligned as the ABI asks and no more: GCC's own
#                       default pads every array of 32 bytes or more to a
#                       32-byte boundary for speed, room a .COM under 16 KB
#                       has better use for
set(BRENNICK_DOS_CXX_OPTIONS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdinc++
  -fno-pic -fno-pie -fcf-protection=none -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -ffunction-sections -fdata-sections -malign-data=abi)
# The assembly sources (GNU as through g++): the same processor.
set(BRENNICK_DOS_ASM_OPTIONS -m16 -march=i386)

# The .s files are CMake's ASM language, assembled by the same g++ (GNU as
# behind it: they are written in its syntax). Only a g++ build makes the DOS
# programs (platform/dos/CMakeLists.txt).
if(BRENNICK_DOS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(CMAKE_ASM_COMPILER "${CMAKE_CXX_COMPILER}")
  enable_language(ASM)
  # GNU as names the files a source .includes (--MD), so that a change to
  # one reassembles the sources that use it: what CMake's own NASM support
  # does, which it does not for GNU as behind gcc.
  set(CMAKE_DEPFILE_FLAGS_ASM "-Wa,--MD,<DEP_FILE>")
  set(CMAKE_ASM_DEPFILE_FORMAT gcc)
  set(CMAKE_ASM_DEPENDS_USE_COMPILER TRUE)
endif()
