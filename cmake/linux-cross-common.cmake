# Shared by the Linux cross toolchain files; they set CMAKE_SYSTEM_PROCESSOR,
# DPX2RAW_LINUX_TRIPLE, DPX2RAW_LINUX_MULTIARCH (Debian's name of the
# architecture's library folder) and, where the target's programs need one to run here,
# DPX2RAW_LINUX_QEMU first. Debian's cross compilers keep the target's
# libraries in /usr/<triple>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${DPX2RAW_LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DPX2RAW_LINUX_TRIPLE}-g++)

# Header-only host packages (CLI11, nlohmann-json) serve every target; the
# multiarch folders hold the target's own libraries (Nettle), where its
# architecture's packages are installed.
set(CMAKE_FIND_ROOT_PATH /usr/${DPX2RAW_LINUX_TRIPLE} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${DPX2RAW_LINUX_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config (Nettle, for the tool) reads the target's .pc files alone, so a
# missing target package stops the configure instead of linking the build
# machine's library.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${DPX2RAW_LINUX_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)

# ctest and gtest_discover_tests run the target's programs through qemu,
# which finds the target's loader and libraries under /usr/<triple>.
if(DPX2RAW_LINUX_QEMU)
  find_program(DPX2RAW_QEMU ${DPX2RAW_LINUX_QEMU})
  if(DPX2RAW_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DPX2RAW_QEMU} -L /usr/${DPX2RAW_LINUX_TRIPLE})
  endif()
endif()
