# Builds as MSVC does, with Debian's clang-cl and lld-link, for the width in
# LOGGER_MSVC_TARGET (i686-pc-windows-msvc or x86_64-pc-windows-msvc). There
# is no MSVC runtime or Windows SDK here, so CMake's own checks compile but
# link nothing, and no SDK library is named by default.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT LOGGER_MSVC_TARGET)
  set(LOGGER_MSVC_TARGET i686-pc-windows-msvc)
endif()
# CMake's checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOGGER_MSVC_TARGET)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${LOGGER_MSVC_TARGET})
find_program(CMAKE_C_COMPILER NAMES clang-cl clang-cl-14 clang-cl-15 clang-cl-16 REQUIRED)
set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
set(CMAKE_C_COMPILER_TARGET ${LOGGER_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${LOGGER_MSVC_TARGET})
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 lld-link-15 lld-link-16 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-14 llvm-lib-15 llvm-lib-16 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 llvm-rc-15 llvm-rc-16)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No SDK libraries")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No SDK libraries")
