# Built-in highlighter data: the grammar set table and the TextMate grammars and
# theme, embedded compressed at build time by embed/embed.mjs.
find_program(TESSARY_NODE node REQUIRED)

set(_hl_dir ${CMAKE_CURRENT_LIST_DIR})
set(_hl_tm_grammars ${CMAKE_SOURCE_DIR}/node_modules/tm-grammars)
set(_hl_generated ${CMAKE_CURRENT_BINARY_DIR}/builtin_blobs.cpp)
# Globs re-checked at build time, so a grammar or theme file that appears later
# (or goes away) regenerates the data.
file(GLOB _hl_own_grammars CONFIGURE_DEPENDS ${_hl_dir}/grammars/*.json)
file(GLOB _hl_themes CONFIGURE_DEPENDS ${_hl_dir}/themes/*.json)

add_custom_command(
  OUTPUT ${_hl_generated}
  COMMAND ${TESSARY_NODE} ${_hl_dir}/embed/embed.mjs ${_hl_generated} ${_hl_tm_grammars} ${_hl_dir}/grammars
          ${_hl_dir}/grammar_set.cpp ${_hl_dir}/themes/base16-ocean.dark.json ${_hl_generated}.d
  DEPENDS ${_hl_dir}/embed/embed.mjs ${_hl_dir}/embed/grammar_files.mjs ${_hl_dir}/grammar_set.cpp
          ${_hl_tm_grammars}/package.json ${_hl_own_grammars} ${_hl_themes}
  DEPFILE ${_hl_generated}.d
  COMMENT "Embedding highlighter grammars and theme"
  VERBATIM)

file(STRINGS ${_hl_dir}/sources.txt _hl_data_sources REGEX "^data ")
list(TRANSFORM _hl_data_sources REPLACE "^data (.*)$" "${_hl_dir}/\\1")
add_library(tessary_highlight_data STATIC ${_hl_data_sources} ${_hl_generated})
target_include_directories(tessary_highlight_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tessary_highlight_data PUBLIC ZLIB::ZLIB)
