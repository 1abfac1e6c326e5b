# Every Debian package carries its copyright file and its changelog in
# /usr/share/doc/<package>/.
include(${PROJECT_SOURCE_DIR}/cmake/compressed_file.cmake)

set(LOGGER_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the packages")
set(LOGGER_DEBIAN_VERSION ${PROJECT_VERSION}-${LOGGER_DEBIAN_REVISION})
set(LOGGER_DEBIAN_MAINTAINER "Logger maintainers <logger@corvandelle.example>" CACHE STRING
  "Maintainer field of the Debian packages")
configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)

foreach(component runtime development tools)
  string(TOUPPER ${component} upper)
  set(doc_dir ${LOGGER_${upper}_DOC_DIR})
  install(FILES cmake/debian/copyright DESTINATION ${doc_dir} COMPONENT ${component})
  logger_install_compressed(${PROJECT_BINARY_DIR}/debian/changelog ${doc_dir}
    changelog.Debian.gz ${component})
endforeach()
