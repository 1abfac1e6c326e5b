# Builds as MSVC does, with Debian's clang and lld-link, for the target in
# LOGGER_MSVC_TARGET (i686-pc-windows-msvc, the default, or
# x86_64-pc-windows-msvc) and the command line in LOGGER_MSVC_FRONTEND: cl
# (clang-cl, the default) or gnu (clang --target=..., linking through
# lld-link). There is no MSVC runtime or Windows SDK here, so CMake's own
# checks compile but link nothing, and no SDK library is named by default.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT LOGGER_MSVC_TARGET)
  set(LOGGER_MSVC_TARGET i686-pc-windows-msvc)
endif()
if(NOT LOGGER_MSVC_FRONTEND)
  set(LOGGER_MSVC_FRONTEND cl)
endif()
# CMake's checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOGGER_MSVC_TARGET LOGGER_MSVC_FRONTEND)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${LOGGER_MSVC_TARGET})

set(versions "" -14 -15 -16)
if(LOGGER_MSVC_FRONTEND STREQUAL "cl")
  list(TRANSFORM versions PREPEND clang-cl OUTPUT_VARIABLE names)
  find_program(CMAKE_C_COMPILER NAMES ${names} REQUIRED)
  set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
  list(TRANSFORM versions PREPEND llvm-lib OUTPUT_VARIABLE names)
  find_program(CMAKE_AR NAMES ${names} REQUIRED)
elseif(LOGGER_MSVC_FRONTEND STREQUAL "gnu")
  list(TRANSFORM versions PREPEND clang OUTPUT_VARIABLE names)
  find_program(CMAKE_C_COMPILER NAMES ${names} REQUIRED)
  list(TRANSFORM versions PREPEND clang++ OUTPUT_VARIABLE names)
  find_program(CMAKE_CXX_COMPILER NAMES ${names} REQUIRED)
  list(TRANSFORM versions PREPEND llvm-ar OUTPUT_VARIABLE names)
  find_program(CMAKE_AR NAMES ${names} REQUIRED)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld-link)
else()
  message(FATAL_ERROR "LOGGER_MSVC_FRONTEND is cl or gnu, not ${LOGGER_MSVC_FRONTEND}")
endif()
set(CMAKE_C_COMPILER_TARGET ${LOGGER_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${LOGGER_MSVC_TARGET})
list(TRANSFORM versions PREPEND lld-link OUTPUT_VARIABLE names)
find_program(CMAKE_LINKER NAMES ${names} REQUIRED)
list(TRANSFORM versions PREPEND llvm-rc OUTPUT_VARIABLE names)
find_program(CMAKE_RC_COMPILER NAMES ${names})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No SDK libraries")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No SDK libraries")
