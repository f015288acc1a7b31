# The two packages `make dist` builds, each the way its world installs
# software:
#   brennick_<version>_<arch>.deb the host program, by CPack's DEB generator
#                                 from the install rules
#   BRENNICK.ZIP                  BRENNICK.COM in the FreeDOS package layout
# The target brennick_packages builds both into PACKAGE_DIR.
set(BRENNICK_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
# The machine's own Debian architecture (amd64 on a PC), as dpkg names it.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE BRENNICK_DEB_ARCH
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE brennick_dpkg_status)
if(NOT brennick_dpkg_status EQUAL 0 OR BRENNICK_DEB_ARCH STREQUAL "")
  set(BRENNICK_DEB_ARCH amd64)
endif()
set(BRENNICK_DEB "${BRENNICK_PACKAGE_DIR}/brennick_${PROJECT_VERSION}_${BRENNICK_DEB_ARCH}.deb")
set(BRENNICK_ZIP "${BRENNICK_PACKAGE_DIR}/BRENNICK.ZIP")
# The ZIP's program and texts side by side, for a DOS user who copies files
# by hand: make dist puts them beside the packages.
set(BRENNICK_UNPACKED_DIR "${BRENNICK_PACKAGE_DIR}/unpacked")

# The Debian copyright file (machine-readable format) from LICENSE: the MIT
# text is Debian's "Expat" licence.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" brennick_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
string(FIND "${brennick_license}" "Permission is hereby granted" brennick_terms_at)
string(SUBSTRING "${brennick_license}" ${brennick_terms_at} -1 brennick_terms)
string(STRIP "${brennick_terms}" brennick_terms)
string(REPLACE "\n\n" "\n.\n" brennick_terms "${brennick_terms}")
string(REPLACE "\n" "\n " brennick_terms "${brennick_terms}")
file(WRITE "${CMAKE_BINARY_DIR}/debian/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: brennick\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 the Brennick authors\n"
  "License: Expat\n"
  "Comment: The MIT licence, as in the file LICENSE of the sources.\n"
  "\n"
  "License: Expat\n"
  " ${brennick_terms}\n")

# Installed by `cmake --install` too, in share/doc/brennick/: the licence
# and a short guide for whoever installed the program (the sources'
# README.md opens with the build commands, which are no use there).
# Debian's changelog goes in the package alone, gzipped as the package is
# made (CPACK_PRE_BUILD_SCRIPTS below).
install(FILES "${CMAKE_BINARY_DIR}/debian/copyright"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${PROJECT_SOURCE_DIR}/doc/README.package" DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README)

# CPack installs through the install target, which would first build
# everything (the tests too, one job at a time); the target brennick_packages
# builds what the packages hold before it runs CPack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY "${BRENNICK_PACKAGE_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/compress_man.cmake"
                             "${PROJECT_SOURCE_DIR}/packaging/gzip_changelog.cmake")
# What gzip_changelog.cmake reads (CPack hands a script every CPACK_ variable).
set(CPACK_BRENNICK_CHANGELOG "${PROJECT_SOURCE_DIR}/packaging/changelog")
set(CPACK_BRENNICK_DOC_DIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_PACKAGE_CONTACT "the Brennick authors <brennick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patches the MS-DOS 5.0 editor to offer *.* instead of *.TXT")
set(CPACK_PACKAGE_DESCRIPTION
  "The MS-DOS 5.0 editor (EDIT, which runs QBASIC.EXE) offers *.TXT as its
default filespec. brennick, run in a folder that holds QBASIC.EXE (a DOS
disk or folder mounted on Linux), changes that text into *.* so that the
editor lists every file at once. It patches a working copy first and keeps
the original as QBASIC.BAK; a run that cannot patch changes nothing.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BRENNICK_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

set(brennick_package_outputs "${BRENNICK_DEB}")
set(brennick_package_commands
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${BRENNICK_PACKAGE_DIR}"
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake" -G DEB)
if(TARGET brennick_com)
  # Its dates come from the source commit (or SOURCE_DATE_EPOCH), so every
  # build of one commit gives the same bytes.
  # Python is needed by make dist and the tests only, not by a plain build.
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(NOT Python3_FOUND)
    set(Python3_EXECUTABLE python3)
  endif()
  list(APPEND brennick_package_commands
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${BRENNICK_UNPACKED_DIR}"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/dos_zip.py"
            --source "${PROJECT_SOURCE_DIR}" --version "${PROJECT_VERSION}"
            --com "${CMAKE_BINARY_DIR}/BRENNICK.COM" --output "${BRENNICK_ZIP}"
            --unpacked "${BRENNICK_UNPACKED_DIR}")
endif()
add_custom_target(brennick_packages ${brennick_package_commands}
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Building the Debian package and the DOS ZIP in ${BRENNICK_PACKAGE_DIR}"
  VERBATIM)
add_dependencies(brennick_packages brennick)
if(TARGET brennick_com)
  add_dependencies(brennick_packages brennick_com)
endif()

# Their tests need both packages and the test support; a sanitizer build
# makes no package worth testing (its program is not the one shipped).
if(BRENNICK_TESTS AND TARGET brennick_com AND NOT BRENNICK_SANITIZE)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package)
endif()
