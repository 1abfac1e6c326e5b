# Run by cpack (CPACK_POST_BUILD_SCRIPTS) after it made the zip: writes the
# zip again, and the debug archive beside it, in a form that two builds of
# one commit give byte for byte (see reproducible_zip.py).
set(staged ${CPACK_TEMPORARY_DIRECTORY})
get_filename_component(top ${staged} NAME)
get_filename_component(parent ${staged} DIRECTORY)
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.zip$")
foreach(zip ${CPACK_PACKAGE_FILES})
  # The debug archive straight to the package directory, where cpack copies
  # the zip after this script.
  get_filename_component(name ${zip} NAME)
  string(REGEX REPLACE "\\.zip$" "-debug.zip" debug_zip ${CPACK_PACKAGE_DIRECTORY}/${name})
  foreach(pair "${zip};${parent}" "${debug_zip};${CPACK_TOPLEVEL_DIRECTORY}/debug-archive")
    list(GET pair 0 output)
    list(GET pair 1 directory)
    execute_process(COMMAND ${CPACK_LOGGER_PYTHON} ${CPACK_LOGGER_SOURCE_DIR}/cmake/reproducible_zip.py
      ${output} ${directory} ${top} ${CPACK_LOGGER_SOURCE_DATE_EPOCH} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not write ${output}")
    endif()
  endforeach()
endforeach()
