# Debian packages from the install rules. In a build configured with the
# install prefix /usr (where GNUInstallDirs picks lib/<multiarch>),
# cpack -G DEB writes one package per install component:
#   runtime  libdpx2raw0     the versioned library and its SONAME link
#   dev      libdpx2raw-dev  header, unversioned link, CMake package, pkg-config
#                            file, and the static library when one is built
#   tool     dpx2raw         the command-line tool
# debian/ builds the same three with dpkg-buildpackage; its changelog and
# copyright are the packages' own here too.
if(NOT PROJECT_IS_TOP_LEVEL OR WIN32)
  return()
endif()

set(DPX2RAW_DEB_MAINTAINER "dpx2raw developers <dev@dpx2raw.invalid>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(DPX2RAW_DEB_REVISION 1 CACHE STRING "The Debian revision of the packages' version")

set(_deb_version ${PROJECT_VERSION}-${DPX2RAW_DEB_REVISION})
set(_deb_runtime libdpx2raw${PROJECT_VERSION_MAJOR})
set(_deb_dev libdpx2raw-dev)
set(_deb_tool dpx2raw)

# Each package carries the copyright and the changelog where Debian looks,
# /usr/share/doc/<package>/. They are for the packages alone: a plain
# cmake --install leaves them out.
set(_deb_doc ${PROJECT_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${_deb_doc})
find_program(DPX2RAW_GZIP gzip)
if(DPX2RAW_GZIP)
  execute_process(COMMAND ${DPX2RAW_GZIP} -9nc ${PROJECT_SOURCE_DIR}/debian/changelog
                  OUTPUT_FILE ${_deb_doc}/changelog.Debian.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
endif()
foreach(_component IN ITEMS runtime dev tool)
  set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_deb_${_component}})
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${_docdir}
          COMPONENT ${_component} EXCLUDE_FROM_ALL)
  if(DPX2RAW_GZIP)
    install(FILES ${_deb_doc}/changelog.Debian.gz DESTINATION ${_docdir} COMPONENT ${_component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dpx2raw)
set(CPACK_PACKAGE_VENDOR dpx2raw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DPX2RAW_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DPX2RAW_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE dpx2raw)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from what the binaries link (dpkg-shlibdeps), and a shlibs file
# for the library so that packages built against it depend on this version
# or a later one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The loader's cache is refreshed by libc's ldconfig trigger, as Debian
# asks. CPack would also write maintainer scripts that call ldconfig, unless
# the package brings its own: these have nothing else to do.
file(WRITE ${_deb_doc}/triggers "activate-noawait ldconfig\n")
foreach(_script IN ITEMS postinst postrm)
  file(WRITE ${_deb_doc}/${_script} "#!/bin/sh\n# The ldconfig trigger (see triggers) refreshes the loader's cache.\nset -e\n")
  file(CHMOD ${_deb_doc}/${_script} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_deb_doc}/triggers ${_deb_doc}/postinst ${_deb_doc}/postrm)
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "DPX to raw 8-bit video conversion library\n"
    "dpx2raw converts 10-bit RGB DPX frames into raw 8-bit video: YCbCr 4:4:4,\n"
    "I420 or RGB24, scaled and marked as asked, through one C call.\n"
    "\n"
    "This package holds the shared library.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${_deb_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${_deb_runtime} (= ${_deb_version})")
string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
    "DPX to raw 8-bit video conversion library (development files)\n"
    "dpx2raw converts 10-bit RGB DPX frames into raw 8-bit video: YCbCr 4:4:4,\n"
    "I420 or RGB24, scaled and marked as asked, through one C call.\n"
    "\n"
    "This package holds the C header, the CMake package and the pkg-config\n"
    "file for building hosts against the library.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${_deb_tool})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION video)
# dpkg-shlibdeps finds the library in the build tree, where no shlibs file
# says which package holds it: the dependency on it is written here, as the
# library's shlibs file states it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${_deb_runtime} (>= ${PROJECT_VERSION})")
string(CONCAT CPACK_COMPONENT_TOOL_DESCRIPTION
    "convert DPX frame sequences to raw 8-bit video\n"
    "dpx2raw converts 10-bit RGB DPX frames into raw 8-bit video: YCbCr 4:4:4,\n"
    "I420 or RGB24, scaled and marked as asked.\n"
    "\n"
    "This package holds the command-line tool: it converts, verifies and\n"
    "describes DPX sequences, and writes sample ones.")
include(CPack)
