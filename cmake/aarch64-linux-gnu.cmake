# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake: 64-bit Arm Linux
# with Debian's g++-aarch64-linux-gnu; the tests run under qemu-aarch64
# (qemu-user) where it is installed.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DPX2RAW_LINUX_TRIPLE aarch64-linux-gnu)
set(DPX2RAW_LINUX_MULTIARCH aarch64-linux-gnu)
set(DPX2RAW_LINUX_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake")
