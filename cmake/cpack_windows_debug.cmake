# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the zip's staged files, before
# it archives them: each program and DLL of each width gives its debug
# information to a file of its own, NAME.debug, which goes to the debug
# archive in the same place (win32/bin/Logger.dll.debug); the shipped file
# is stripped and names that file in its .gnu_debuglink, so that gdb finds
# it beside the DLL once both archives are unpacked together.
set(staged ${CPACK_TEMPORARY_DIRECTORY})
get_filename_component(top ${staged} NAME)
set(debug_root ${CPACK_TOPLEVEL_DIRECTORY}/debug-archive)
file(REMOVE_RECURSE ${debug_root})
foreach(width win32 win64)
  # objcopy writes the PE header's time stamp anew, from SOURCE_DATE_EPOCH.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_LOGGER_SOURCE_DATE_EPOCH}
    ${CPACK_LOGGER_OBJCOPY_${width}})
  file(GLOB binaries ${staged}/${width}/bin/*.dll ${staged}/${width}/bin/*.exe)
  if(binaries AND NOT CPACK_LOGGER_OBJCOPY_${width})
    message(FATAL_ERROR "no objcopy for the ${width} binaries")
  endif()
  foreach(binary ${binaries})
    get_filename_component(name ${binary} NAME)
    set(debug_dir ${debug_root}/${top}/${width}/bin)
    file(MAKE_DIRECTORY ${debug_dir})
    execute_process(COMMAND ${objcopy} --only-keep-debug ${binary} ${debug_dir}/${name}.debug
      RESULT_VARIABLE failed)
    if(NOT failed)
      # objcopy records the link by the debug file's name and checksum.
      execute_process(COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${name}.debug ${binary}
        WORKING_DIRECTORY ${debug_dir} RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(FATAL_ERROR "objcopy could not split the debug information of ${binary}")
    endif()
  endforeach()
endforeach()
