# Writes the page's one script (OUTPUT) from INPUTS, in their order: the
# program's module, then the page's own scripts, each as it is.
set(text "")
foreach(input ${INPUTS})
  file(READ ${input} part)
  get_filename_component(name ${input} NAME)
  string(APPEND text "// ---- ${name} ----\n" "${part}")
  if(NOT part MATCHES "\n$")
    string(APPEND text "\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}.part "${text}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
