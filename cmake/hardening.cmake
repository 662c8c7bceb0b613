# Hardened code for the builds that ship: a smashed stack, a fortified call
# given too small a buffer, a stack clash or a hijacked indirect branch ends
# the process instead of running an attacker's bytes, and the relocations are
# read-only before the program's own code runs. None of it changes an output
# byte. The sanitizer and fuzz builds go without: _FORTIFY_SOURCE bypasses the
# sanitizers' own checks of the same calls, and they instrument the stack.
#
# dpx2raw_fortify(TARGET...) puts _FORTIFY_SOURCE on the shipped code alone:
# it also makes ignoring the result of calls such as system() a warning, and
# the tests run commands for their effects only.
set(DPX2RAW_HARDENED OFF)
set(DPX2RAW_MINGW_STACK_PROTECTOR OFF)
# dpx2raw_stack_protect(TARGET...) gives the Windows builds' shipped code the
# stack protector; whatever links that code links dpx2raw_stack_guard, the
# guard it checks against. Elsewhere the protector is on everything already,
# or off with the sanitizers.
function(dpx2raw_stack_protect)
  if(DPX2RAW_MINGW_STACK_PROTECTOR)
    foreach(_target IN LISTS ARGN)
      target_compile_options(${_target} PRIVATE -fstack-protector-strong)
    endforeach()
  endif()
endfunction()
# A level the build's flags already set is the packager's (dpkg-buildflags
# gives =3) and is kept. CMake reads CFLAGS and CXXFLAGS into its own flags
# but not CPPFLAGS, so a level found there alone is put on as given.
function(dpx2raw_flags_fortify out flags)
  set(_level "")
  if(flags MATCHES "-D[ ]*_FORTIFY_SOURCE(=[0-9]+)?")
    set(_level "_FORTIFY_SOURCE${CMAKE_MATCH_1}")
  endif()
  set(${out} "${_level}" PARENT_SCOPE)
endfunction()
function(dpx2raw_fortify)
  if(NOT DPX2RAW_HARDENED OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  dpx2raw_flags_fortify(_given "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
  if(_given)
    return()
  endif()
  # Configurations whose own flags set a level keep it.
  set(_kept "")
  foreach(_config IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE ITEMS Debug Release RelWithDebInfo MinSizeRel)
    string(TOUPPER "${_config}" _upper)
    dpx2raw_flags_fortify(_given "${CMAKE_C_FLAGS_${_upper}} ${CMAKE_CXX_FLAGS_${_upper}}")
    if(_given)
      list(APPEND _kept "${_config}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _kept)
  list(JOIN _kept "," _kept)
  set(_level _FORTIFY_SOURCE=2)
  dpx2raw_flags_fortify(_given "$ENV{CPPFLAGS}")
  if(_given)
    set(_level "${_given}")
  endif()
  # Fortified calls need the optimiser to know buffer sizes, so Debug builds
  # at -O0 go without. A compiler that predefines a level of its own would
  # warn of the redefinition: it is undefined first.
  set(_where "$<NOT:$<CONFIG:Debug>>")
  if(_kept)
    set(_where "$<AND:${_where},$<NOT:$<CONFIG:${_kept}>>>")
  endif()
  foreach(_target IN LISTS ARGN)
    target_compile_options(${_target} PRIVATE "$<${_where}:-U_FORTIFY_SOURCE>" "$<${_where}:-D${_level}>")
  endforeach()
endfunction()

if(DPX2RAW_SANITIZE OR DPX2RAW_TSAN OR DPX2RAW_FUZZ)
  return()
endif()
set(DPX2RAW_HARDENED ON)

if(MINGW)
  # The stack protector with a guard of the project's own
  # (src/common/stack_guard_win32.cpp): mingw-w64's libssp seeds its guard
  # through ADVAPI32.dll, and the DLL imports only KERNEL32.dll and
  # msvcrt.dll. The option goes on compiling only, so no link pulls libssp
  # in; dpx2raw_stack_protect() puts it and the guard on the shipped code. A
  # release DLL also ships stripped (CMakeLists.txt).
  add_library(dpx2raw_stack_guard STATIC ${PROJECT_SOURCE_DIR}/src/common/stack_guard_win32.cpp)
  set(DPX2RAW_MINGW_STACK_PROTECTOR ON)
  return()
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  # Marks every object for indirect-branch tracking and the shadow stack.
  # The linker marks a binary only when all its parts are, and Debian's C
  # runtime start files (crti.o, crtn.o, Scrt1.o) are not: the shadow stack
  # is claimed outright, since those files only call and return. Tracking is
  # left to the linker: they start no function with the marker it needs.
  add_compile_options(-fcf-protection)
  add_link_options(-Wl,-z,shstk)
endif()
add_link_options(-Wl,-z,relro,-z,now)
