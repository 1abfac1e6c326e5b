# Two builds of one commit give the same bytes: every time stamp that the
# release carries (the Debian changelog, lgr's manual page, the DLLs' and
# lgr.exe's PE headers, the members of the packages' archives) is the
# commit's time, or SOURCE_DATE_EPOCH when the environment sets one. A tree
# without git history falls back to the time of the configure run.
#
# Gives LOGGER_SOURCE_DATE_EPOCH (seconds), LOGGER_RELEASE_DATE (2026-12-22)
# and LOGGER_RELEASE_DATE_RFC2822 (Tue, 22 Dec 2026 07:59:35 +0000).
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(LOGGER_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE LOGGER_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      unset(LOGGER_SOURCE_DATE_EPOCH)
    endif()
  endif()
  if(NOT LOGGER_SOURCE_DATE_EPOCH)
    string(TIMESTAMP LOGGER_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT LOGGER_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '${LOGGER_SOURCE_DATE_EPOCH}'")
endif()

# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when it is set.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${LOGGER_SOURCE_DATE_EPOCH})
string(TIMESTAMP LOGGER_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP LOGGER_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(saved_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} ${saved_epoch})
endif()
unset(saved_epoch)

# GNU ld writes the PE header's and export table's time stamps from
# SOURCE_DATE_EPOCH. Naming it on the link command line of each shipped
# program also relinks the program when the time changes, which the
# environment alone would not.
function(logger_reproducible_link)
  if(NOT WIN32)
    return()
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      foreach(language C CXX)
        set_property(TARGET ${target} PROPERTY ${language}_LINKER_LAUNCHER
          ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${LOGGER_SOURCE_DATE_EPOCH})
      endforeach()
    endif()
  endforeach()
endfunction()
