# The resources both Windows programs carry: the version record, the icon
# (drawn at build time by tools/windows/make_icon.py) and the manifest; and
# the same drawing as pixels for the desktop program's window.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TESSARY_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(_res ${TESSARY_RESOURCE_DIR})
set(_rc_dir ${CMAKE_SOURCE_DIR}/src/windows)
configure_file(${_rc_dir}/version.h.in ${_res}/version.h @ONLY)
add_custom_command(
  OUTPUT ${_res}/tessary.ico ${_res}/tessary.png ${_res}/window_icon.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/windows/make_icon.py ${_res}/tessary.png ${_res}/tessary.ico
          ${_res}/window_icon.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows/make_icon.py
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(tessary_icon DEPENDS ${_res}/tessary.ico)

add_library(tessary_resources OBJECT ${_rc_dir}/tessary.rc)
add_dependencies(tessary_resources tessary_icon)
set_source_files_properties(${_rc_dir}/tessary.rc PROPERTIES
  OBJECT_DEPENDS "${_res}/tessary.ico;${_res}/version.h;${_rc_dir}/tessary.manifest")
target_include_directories(tessary_resources PRIVATE ${_res} ${_rc_dir})
