# Cross-builds the 64-bit Windows target with Debian's mingw-w64. Debian's
# wine runs programs of both widths from one 64-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
