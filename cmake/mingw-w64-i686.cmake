# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake: 32-bit Windows DLL.
# The processor name matters: the top-level build keys SSE2 doubles on it, so
# the colour conversion gives the same bytes as on x86-64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DPX2RAW_MINGW_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
