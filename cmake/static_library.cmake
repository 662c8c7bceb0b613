# libdpx2raw.a, the dpx2raw target of a static build. Its objects go in as
# one, linked together first, with every hidden symbol then made local: as
# from the shared library, convert is the one name a host's link sees, and no
# internal name can clash with one of the host's. A host links the C++
# runtime and threads with it (the exported target and Libs.private say so).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "The static library (DPX2RAW_SHARED=OFF, or BUILD_SHARED_LIBS=OFF) is built for Linux; "
                      "build the DLL elsewhere (DPX2RAW_SHARED=ON)")
endif()
find_package(Threads REQUIRED)
set(_object ${PROJECT_BINARY_DIR}/static/dpx2raw.o)
add_custom_command(OUTPUT ${_object}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/static
  COMMAND ${CMAKE_LINKER} -r -o ${_object}.all $<TARGET_OBJECTS:dpx2raw_objects>
  COMMAND ${CMAKE_OBJCOPY} --localize-hidden ${_object}.all ${_object}
  DEPENDS $<TARGET_OBJECTS:dpx2raw_objects>
  COMMENT "Linking the static library's objects into one" COMMAND_EXPAND_LISTS VERBATIM)
add_library(dpx2raw STATIC ${_object})
add_dependencies(dpx2raw dpx2raw_objects)
set_target_properties(dpx2raw PROPERTIES LINKER_LANGUAGE C)
target_link_libraries(dpx2raw INTERFACE $<LINK_ONLY:stdc++> $<LINK_ONLY:m> $<LINK_ONLY:Threads::Threads>)
