# dpx2raw.pc, written at install time. Its prefix is the install's own
# absolute CMAKE_INSTALL_PREFIX (cmake --install --prefix included, as CPack
# runs it), so pkgconf recognises /usr/include and /usr/lib/<triplet> and
# prints nothing for them. DPX2RAW_RELOCATABLE_PKGCONFIG writes paths relative
# to the file's folder instead, for a tree that moves after its install;
# pkgconf cannot filter those.
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(DPX2RAW_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(DPX2RAW_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
if(DPX2RAW_RELOCATABLE_PKGCONFIG)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    message(FATAL_ERROR "DPX2RAW_RELOCATABLE_PKGCONFIG needs CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR "
                        "relative to the prefix; they are ${CMAKE_INSTALL_LIBDIR} and ${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  file(RELATIVE_PATH _up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  set(DPX2RAW_PC_PREFIX "\${pcfiledir}/${_up}")
else()
  # Filled in by the install step below.
  set(DPX2RAW_PC_PREFIX "@DPX2RAW_INSTALL_PREFIX@")
endif()
# What the library needs of its host's link, for pkg-config --static: the
# C++ runtime, and threads where they are a library of their own.
find_package(Threads REQUIRED)
string(STRIP "-lstdc++ -lm ${CMAKE_THREAD_LIBS_INIT}" DPX2RAW_PC_LIBS_PRIVATE)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dpx2raw.pc.in ${PROJECT_BINARY_DIR}/dpx2raw.pc.in @ONLY)
# pkg-config splits a value at spaces unless they are escaped.
install(CODE "string(REPLACE \" \" \"\\\\ \" DPX2RAW_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/dpx2raw.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/dpx2raw.pc\" @ONLY)"
  COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/dpx2raw.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
