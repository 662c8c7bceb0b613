# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake: 32-bit x86 Linux
# with Debian's g++-i686-linux-gnu. The processor name matters: the top-level
# build keys SSE2 doubles on it (-msse2 -mfpmath=sse), so the colour
# conversion gives the same bytes as on x86-64. An x86-64 machine with the
# i386 C and C++ runtimes (libc6:i386, libstdc++6:i386) runs the tests
# itself; without them they run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DPX2RAW_LINUX_TRIPLE i686-linux-gnu)
set(DPX2RAW_LINUX_MULTIARCH i386-linux-gnu)
if(NOT EXISTS /lib/ld-linux.so.2 OR NOT EXISTS /usr/lib/i386-linux-gnu/libstdc++.so.6)
  set(DPX2RAW_LINUX_QEMU qemu-i386)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake")
