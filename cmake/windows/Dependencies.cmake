# What find_package and pkg-config give the Linux build, made here for the
# Windows cross-build under the same target names.

set(_win_dir ${CMAKE_CURRENT_LIST_DIR})
# Header-only and header-side dependencies come from the build machine's
# Debian packages; only their own folders are put on the include path, never
# /usr/include itself (it holds the Linux C library's headers).
set(_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_host_include})
foreach(dir nlohmann unicode)
  if(NOT EXISTS ${_host_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${_host_include}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_host_include})

# ICU: Windows ships its C API as icu.dll with unversioned names; mingw-w64
# has no import library for it, so one is written from icu.def.
set(_icu_import ${CMAKE_BINARY_DIR}/libicu.dll.a)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_win_dir}/icu.def)
execute_process(
  COMMAND ${CMAKE_DLLTOOL} --input-def ${_win_dir}/icu.def --dllname icu.dll --output-lib ${_icu_import}
  RESULT_VARIABLE _icu_rc)
if(NOT _icu_rc EQUAL 0)
  message(FATAL_ERROR "dlltool could not write the icu.dll import library")
endif()
add_library(PkgConfig::ICU INTERFACE IMPORTED)
set_target_properties(PkgConfig::ICU PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_host_include}
  INTERFACE_COMPILE_DEFINITIONS "U_DISABLE_RENAMING=1"
  INTERFACE_LINK_LIBRARIES ${_icu_import})

# zlib from Debian's source package, unpacked by scripts/build-windows.
set(TESSARY_ZLIB_SOURCE "" CACHE PATH "Unpacked zlib source (Debian's source package)")
if(NOT EXISTS ${TESSARY_ZLIB_SOURCE}/zlib.h)
  message(FATAL_ERROR "TESSARY_ZLIB_SOURCE must name an unpacked zlib source; scripts/build-windows fetches it")
endif()
add_library(tessary_zlib STATIC
  ${TESSARY_ZLIB_SOURCE}/adler32.c ${TESSARY_ZLIB_SOURCE}/compress.c ${TESSARY_ZLIB_SOURCE}/crc32.c
  ${TESSARY_ZLIB_SOURCE}/deflate.c ${TESSARY_ZLIB_SOURCE}/infback.c ${TESSARY_ZLIB_SOURCE}/inffast.c
  ${TESSARY_ZLIB_SOURCE}/inflate.c ${TESSARY_ZLIB_SOURCE}/inftrees.c ${TESSARY_ZLIB_SOURCE}/trees.c
  ${TESSARY_ZLIB_SOURCE}/uncompr.c ${TESSARY_ZLIB_SOURCE}/zutil.c)
target_include_directories(tessary_zlib SYSTEM PUBLIC ${TESSARY_ZLIB_SOURCE})
target_compile_options(tessary_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS tessary_zlib)

# The desktop program's window and fonts: GLFW and FreeType from Debian's
# source packages, unpacked by scripts/build-windows, built static with their
# own CMake files (before our warning flags apply). FreeType reads only the
# embedded TrueType fonts: none of its optional libraries is looked for, and
# its gzip reader takes the zlib above rather than compiling its own copy
# (the two would clash at link time).
set(TESSARY_GLFW_SOURCE "" CACHE PATH "Unpacked GLFW source (Debian's glfw3 source package)")
set(TESSARY_FREETYPE_SOURCE "" CACHE PATH "Unpacked FreeType source (Debian's freetype source package)")
if(NOT EXISTS ${TESSARY_GLFW_SOURCE}/include/GLFW/glfw3.h OR NOT EXISTS ${TESSARY_FREETYPE_SOURCE}/include/ft2build.h)
  message(FATAL_ERROR "TESSARY_GLFW_SOURCE and TESSARY_FREETYPE_SOURCE must name unpacked sources; scripts/build-windows fetches them")
endif()
foreach(dep ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${dep} ON CACHE BOOL "" FORCE)
endforeach()
set(SKIP_INSTALL_ALL ON)
add_subdirectory(${TESSARY_FREETYPE_SOURCE} ${CMAKE_BINARY_DIR}/_freetype EXCLUDE_FROM_ALL SYSTEM)
target_compile_definitions(freetype PRIVATE FT_CONFIG_OPTION_SYSTEM_ZLIB)
target_link_libraries(freetype PRIVATE ZLIB::ZLIB)
add_library(Freetype::Freetype ALIAS freetype)
foreach(opt EXAMPLES TESTS DOCS INSTALL)
  set(GLFW_BUILD_${opt} OFF CACHE BOOL "" FORCE)
endforeach()
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${TESSARY_GLFW_SOURCE} ${CMAKE_BINARY_DIR}/_glfw EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(glfw PRIVATE -w)
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)

# GoogleTest from the sources Debian's googletest package installs.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Its CMake files name the targets GTest::gtest and so on, as find_package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)

set(TESSARY_ICU_SOURCE "" CACHE PATH "Unpacked ICU source, for an icu.dll to run the programs under Wine")
if(TESSARY_ICU_SOURCE)
  include(${_win_dir}/IcuForWine.cmake)
endif()

# Windows-only tools and resources.
include(${_win_dir}/Resources.cmake)
