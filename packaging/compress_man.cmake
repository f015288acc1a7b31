# Run by CPack between the install into its staging folder and the package:
# Debian ships man pages gzipped, with no name or time stamp in the gzip
# header (-n), so the package's bytes do not depend on the build.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]"
                        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot gzip ${page}")
  endif()
endforeach()
if(NOT pages)
  message(FATAL_ERROR "no man page in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
