# Shared by the mingw-w64 toolchain files; they set DPX2RAW_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GCC 12's win32 model has no std::thread, which the
# tests and the host tool may use. Its winpthread is linked statically below.
set(CMAKE_C_COMPILER ${DPX2RAW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DPX2RAW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DPX2RAW_MINGW_TRIPLE}-windres)

# The DLL and every test program must load on a bare Windows: no
# libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Header-only host packages (CLI11, nlohmann-json) are target-neutral, but
# adding /usr/include itself to a Windows build would pull in glibc headers.
# A private root holds links to just those, so find_package sees them there
# and their targets point at <root>/usr/include alone.
set(_dpx2raw_host_root "${CMAKE_BINARY_DIR}/host-header-root")
foreach(_link IN ITEMS include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
  if(EXISTS "/usr/${_link}" AND NOT EXISTS "${_dpx2raw_host_root}/usr/${_link}")
    get_filename_component(_parent "${_dpx2raw_host_root}/usr/${_link}" DIRECTORY)
    file(MAKE_DIRECTORY "${_parent}")
    file(CREATE_LINK "/usr/${_link}" "${_dpx2raw_host_root}/usr/${_link}" SYMBOLIC)
  endif()
endforeach()

# Plain #include <CLI/CLI.hpp> works too, without the package targets.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${_dpx2raw_host_root}/usr/include")

set(CMAKE_FIND_ROOT_PATH /usr/${DPX2RAW_MINGW_TRIPLE} "${_dpx2raw_host_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the Windows programs through Wine. One
# prefix can serve both builds (a 64-bit prefix runs 32-bit programs too).
set(DPX2RAW_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
    "Wine prefix for running Windows programs; WINEPREFIX overrides it")
set(CMAKE_CROSSCOMPILING_EMULATOR sh "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${DPX2RAW_WINEPREFIX}")
