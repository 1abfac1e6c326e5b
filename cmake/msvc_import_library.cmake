# Logger.lib: an import library in the format MSVC's linker reads, written
# from the same Logger.def as the DLL's own exports, so that both name the
# same three functions. The .def names are undecorated; for 32-bit x86
# llvm-dlltool adds the leading underscore that MSVC gives a __cdecl name
# and records the import by its plain name, which is what the DLL exports.
find_program(LOGGER_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
if(NOT LOGGER_DLLTOOL)
  message(STATUS "llvm-dlltool not found (Debian: llvm): no Logger.lib for MSVC hosts")
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LOGGER_DLLTOOL_MACHINE i386:x86-64)
else()
  set(LOGGER_DLLTOOL_MACHINE i386)
endif()
set(LOGGER_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/lib/Logger.lib)
add_custom_command(OUTPUT ${LOGGER_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
  COMMAND ${LOGGER_DLLTOOL} -m ${LOGGER_DLLTOOL_MACHINE}
          -d ${PROJECT_SOURCE_DIR}/boundary/Logger.def -l ${LOGGER_MSVC_IMPORT_LIBRARY}
  DEPENDS ${PROJECT_SOURCE_DIR}/boundary/Logger.def
  COMMENT "Writing Logger.lib for MSVC hosts")
add_custom_target(logger_msvc_import_library ALL DEPENDS ${LOGGER_MSVC_IMPORT_LIBRARY})
