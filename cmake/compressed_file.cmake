# Debian ships manual pages and changelogs gzip-compressed, without a time
# stamp so that two builds of the same sources give the same bytes.
#
# Included: logger_install_compressed(SOURCE DESTINATION NAME COMPONENT).
# Run with -P, -DSOURCE= and -DOUTPUT=: writes OUTPUT.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND gzip -9nc ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "gzip ${SOURCE}: ${failed}")
  endif()
  return()
endif()

find_program(LOGGER_GZIP gzip REQUIRED)
set(LOGGER_COMPRESSED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(logger_install_compressed source destination name component)
  string(MAKE_C_IDENTIFIER "${destination}/${name}" target)
  set(output ${PROJECT_BINARY_DIR}/compressed/${target}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed/${target}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${LOGGER_COMPRESSED_FILE_SCRIPT}
    DEPENDS ${source} ${LOGGER_COMPRESSED_FILE_SCRIPT}
    VERBATIM)
  add_custom_target(compress_${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination} COMPONENT ${component})
endfunction()
