# `cpack` in a Linux build makes three Debian packages, in a Windows build
# one zip of everything (of both widths, given the other build's directory):
#   liblogger1       runtime      liblogger.so.1 (what hosts load)
#   liblogger-dev    development  header, link name, CMake package, logger.pc
#   logger-tools     tools        lgr, its manual page and bash completion; it reads session
#                                 files itself, so it needs no liblogger1
set(CPACK_PACKAGE_NAME Logger)
set(CPACK_PACKAGE_VENDOR "the Logger developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Directories get Debian's mode whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The scripts that finish the packages (reproducible archives, split debug
# information) read these.
set(CPACK_LOGGER_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_LOGGER_SOURCE_DATE_EPOCH ${LOGGER_SOURCE_DATE_EPOCH})
# The shipped binaries are stripped by the scripts below, which move their
# debug information to packages and archives of its own first.
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Everything under one top folder named as the zip is.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(LOGGER_ZIP_WIN64_BUILD_DIR "" CACHE PATH
    "A configured 64-bit Windows build whose install the zip holds in win64/ beside win32/")
  if(LOGGER_ZIP_WIN64_BUILD_DIR)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
      message(FATAL_ERROR "LOGGER_ZIP_WIN64_BUILD_DIR is for the 32-bit build")
    endif()
    # A 64-bit host cannot load the 32-bit DLL, so the zip holds two whole
    # prefixes, each with its own relocatable CMake package and logger.pc:
    # Logger-1.0.0-win32-win64/win32/ and .../win64/.
    set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};Logger-win32;ALL;/win32"
      "${LOGGER_ZIP_WIN64_BUILD_DIR};Logger-win64;ALL;/win64")
    # CPack alone would only say that it failed.
    configure_file(cmake/zip_needs_win64_build.cmake.in
      ${PROJECT_BINARY_DIR}/zip_needs_win64_build.cmake @ONLY)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/zip_needs_win64_build.cmake)
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32-win64)
  endif()
  # Each width's debug information goes to ...-debug.zip beside the zip.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(CPACK_LOGGER_PYTHON ${Python3_EXECUTABLE})
  set(CPACK_LOGGER_OBJCOPY_win32 ${CMAKE_OBJCOPY})
  if(CMAKE_OBJCOPY MATCHES "i686-w64-mingw32-objcopy")
    string(REPLACE i686-w64-mingw32 x86_64-w64-mingw32 CPACK_LOGGER_OBJCOPY_win64 ${CMAKE_OBJCOPY})
  else()
    set(CPACK_LOGGER_OBJCOPY_win64 ${CMAKE_OBJCOPY})
  endif()
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_windows_debug.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_finish_zip.cmake)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
# Each package's description begins with its own synopsis; CPack would put
# a common summary line in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LOGGER_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LOGGER_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What CPack cannot do itself, cmake/cpack_finish_deb.cmake does: the
# packages liblogger1-dbgsym and logger-tools-dbgsym with the debug
# information of the library and of lgr; Multi-Arch: same on the packages
# whose amd64 and i386 builds can be installed together (their files in
# shared paths are the same bytes, the rest is under the multiarch library
# directory); reproducible archives.
set(CPACK_LOGGER_SOURCE_PACKAGE logger)
set(CPACK_LOGGER_MULTI_ARCH_SAME
  liblogger${PROJECT_VERSION_MAJOR} liblogger-dev liblogger${PROJECT_VERSION_MAJOR}-dbgsym)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_finish_deb.cmake)

set(LOGGER_RUNTIME_PACKAGE liblogger${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${LOGGER_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "session-logging component - shared library
liblogger.so.1 writes numbered, rotated session files of text, integer and
XML records for the host application that loads it. Hosts find its objects
through three C exports and work with each Logger through a table of ten
operations.")
# Other packages' dpkg-shlibdeps learn from symbols and shlibs which package
# and version liblogger.so.1 and each of its exports come from; the trigger
# has ldconfig update its cache once per dpkg run, as Debian's libraries do.
# The postinst and postrm that CPack adds to call ldconfig as well are taken
# out again by cmake/cpack_finish_deb.cmake.
foreach(control symbols shlibs triggers)
  configure_file(cmake/debian/${control}.in ${PROJECT_BINARY_DIR}/debian/${control} @ONLY)
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/${control})
endforeach()
# Control files go in with Debian's modes, whatever the checkout's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblogger-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${LOGGER_RUNTIME_PACKAGE} (= ${LOGGER_DEBIAN_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "session-logging component - development files
The header logger.h with its version header, the link name liblogger.so, a
CMake package (find_package(Logger) gives Logger::logger) and logger.pc for
pkg-config, for hosts that link liblogger.so.1 at build time.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME logger-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "session-logging component - session file reader
lgr decodes the session files that liblogger.so.1 and Logger.dll write,
follows a session as it grows, lists a log directory's sessions and shows or
sets the per-user settings the component reads.")

include(CPack)
