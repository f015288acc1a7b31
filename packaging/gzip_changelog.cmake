# Run by CPack between the install into its staging folder and the package:
# Debian's changelog, gzipped with no name or time stamp in the gzip header
# (-n), beside the copyright file. Only the package holds it, so building or
# installing the program makes none.
set(doc_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_BRENNICK_DOC_DIR}")
if(NOT EXISTS "${doc_dir}/copyright")
  message(FATAL_ERROR "no copyright file in ${doc_dir}")
endif()
execute_process(COMMAND gzip -9nc "${CPACK_BRENNICK_CHANGELOG}" OUTPUT_FILE "${doc_dir}/changelog.gz"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot gzip ${CPACK_BRENNICK_CHANGELOG}")
endif()
