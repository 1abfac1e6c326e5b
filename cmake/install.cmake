# What `cmake --install` puts where, in three components:
#   runtime      liblogger.so.1* or Logger.dll: what a host ships beside itself
#   development  the headers, the link-time library files, the CMake package,
#                logger.pc (and on Windows Logger.def and both import libraries)
#   tools        lgr, its manual page and its bash completion
include(CMakePackageConfigHelpers)
include(${PROJECT_SOURCE_DIR}/cmake/reproducible.cmake)
if(NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/compressed_file.cmake)
endif()
logger_reproducible_link(logger lgr)

set(LOGGER_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Logger)

# Debian keeps each package's copyright and changelog in a directory named
# after the package; the Windows archive has one documentation directory.
if(WIN32)
  set(LOGGER_RUNTIME_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(LOGGER_DEVELOPMENT_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(LOGGER_TOOLS_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
else()
  set(LOGGER_RUNTIME_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/liblogger${PROJECT_VERSION_MAJOR})
  set(LOGGER_DEVELOPMENT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/liblogger-dev)
  set(LOGGER_TOOLS_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/logger-tools)
endif()

install(TARGETS logger EXPORT LoggerTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/logger.h ${LOGGER_GENERATED_INCLUDE_DIR}/logger_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# Debian ships documentation compressed, the copyright file excepted.
if(WIN32)
  install(FILES README.md DESTINATION ${LOGGER_DEVELOPMENT_DOC_DIR} COMPONENT development)
else()
  logger_install_compressed(${PROJECT_SOURCE_DIR}/README.md ${LOGGER_DEVELOPMENT_DOC_DIR}
    README.md.gz development)
endif()
if(WIN32)
  install(FILES boundary/Logger.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  if(TARGET logger_msvc_import_library)
    install(FILES ${LOGGER_MSVC_IMPORT_LIBRARY}
      DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  endif()
endif()

# The CMake package: find_package(Logger 1.0 CONFIG) gives Logger::logger.
# A new major version is a new ABI, so only the same major version matches.
install(EXPORT LoggerTargets NAMESPACE Logger:: DESTINATION ${LOGGER_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/LoggerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LoggerConfig.cmake INSTALL_DESTINATION ${LOGGER_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LoggerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LoggerConfig.cmake
  ${PROJECT_BINARY_DIR}/LoggerConfigVersion.cmake
  DESTINATION ${LOGGER_CMAKE_PACKAGE_DIR} COMPONENT development)

# logger.pc finds its prefix from its own place, so an installed tree can be
# moved (a staging directory, the zip unpacked anywhere) and still work. A
# system package names its prefix instead, as Debian's .pc files do: pkg-config
# then knows /usr/include and the multiarch library directory as the system's
# own and leaves them out of the flags, so they never reorder a host's -L.
option(LOGGER_PC_RELOCATABLE "logger.pc finds its prefix from its own place" ON)
function(logger_pkg_config_path variable directory)
  if(IS_ABSOLUTE ${directory})
    set(${variable} ${directory} PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${directory}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR NOT LOGGER_PC_RELOCATABLE)
  set(LOGGER_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH LOGGER_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" LOGGER_PC_UP ${LOGGER_PC_UP})
  set(LOGGER_PC_PREFIX "\${pcfiledir}/${LOGGER_PC_UP}")
endif()
logger_pkg_config_path(LOGGER_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
logger_pkg_config_path(LOGGER_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  set(LOGGER_PC_LINK_NAME Logger)
else()
  set(LOGGER_PC_LINK_NAME logger)
endif()
configure_file(cmake/logger.pc.in ${PROJECT_BINARY_DIR}/logger.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/logger.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(TARGET lgr)
  install(TARGETS lgr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  # The manual page lives beside lgr's sources; Debian installs manual pages
  # compressed, and Windows has no use for one.
  set(LOGGER_LGR_MANUAL ${PROJECT_SOURCE_DIR}/tools/lgr/lgr.1)
  if(EXISTS ${LOGGER_LGR_MANUAL} AND NOT WIN32)
    # Its title line carries the project's version and the release's date.
    configure_file(${LOGGER_LGR_MANUAL} ${PROJECT_BINARY_DIR}/lgr.1 @ONLY)
    logger_install_compressed(${PROJECT_BINARY_DIR}/lgr.1 ${CMAKE_INSTALL_MANDIR}/man1 lgr.1.gz tools)
  endif()
endif()

if(NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake)
endif()
