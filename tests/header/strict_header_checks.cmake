# The public header compiles without a warning in a strict host's build:
# one compile-only test per compiler and language standard.
#
#   logger_add_strict_header_checks(<compiler> <c|c++> <standard>...)
#
# A compiler that is not installed adds no test and says so; another target
# is one more pair in the list below.
set(LOGGER_STRICT_HOST_FLAGS -Wall -Wextra -Wpedantic -Werror)
set(LOGGER_STRICT_HOST_CXX_FLAGS -Wnon-virtual-dtor)

function(logger_add_strict_header_checks compiler language)
  find_program(compiler_path ${compiler} NO_CACHE)
  if(NOT compiler_path)
    message(STATUS "${compiler} not found: the header is not checked with it")
    return()
  endif()
  set(flags ${LOGGER_STRICT_HOST_FLAGS})
  if(language STREQUAL "c++")
    list(APPEND flags ${LOGGER_STRICT_HOST_CXX_FLAGS})
  endif()
  foreach(standard ${ARGN})
    add_test(NAME strict_header_${compiler}_${standard}
      COMMAND ${compiler_path} -x ${language} -std=${standard} ${flags} -fsyntax-only
              -I${PROJECT_SOURCE_DIR}/include -I${LOGGER_GENERATED_INCLUDE_DIR}
              ${CMAKE_CURRENT_LIST_DIR}/includes_logger_h.c)
  endforeach()
endfunction()

set(LOGGER_STRICT_C_STANDARDS c99 c11 c17)
set(LOGGER_STRICT_CXX_STANDARDS c++98 c++11 c++14 c++17 c++20)
foreach(family "gcc;g++" "clang;clang++" "i686-w64-mingw32-gcc-posix;i686-w64-mingw32-g++-posix"
               "x86_64-w64-mingw32-gcc-posix;x86_64-w64-mingw32-g++-posix")
  list(GET family 0 c_compiler)
  list(GET family 1 cxx_compiler)
  logger_add_strict_header_checks(${c_compiler} c ${LOGGER_STRICT_C_STANDARDS})
  logger_add_strict_header_checks(${cxx_compiler} c++ ${LOGGER_STRICT_CXX_STANDARDS})
endforeach()
