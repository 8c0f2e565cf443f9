# The TextMate engine (patterns, rules, tokenizer, theme) and, on top of it and
# the built-in data, the public Highlighter.
set(_hl_engine_dir ${CMAKE_CURRENT_LIST_DIR})

# Sources by library, in a list the fuzzer builds read too (fuzz/highlight/build.sh).
function(_hl_sources library out)
  file(STRINGS ${_hl_engine_dir}/sources.txt lines REGEX "^${library} ")
  list(TRANSFORM lines REPLACE "^${library} (.*)$" "${_hl_engine_dir}/\\1")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_hl_engine_dir}/sources.txt)
_hl_sources(engine _hl_engine_sources)
add_library(tessary_highlight_engine STATIC ${_hl_engine_sources})
target_include_directories(tessary_highlight_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tessary_highlight_engine
  PUBLIC tessary_text onig
  PRIVATE nlohmann_json::nlohmann_json)

if(TARGET tessary_highlight_data)
  _hl_sources(highlight _hl_sources)
  add_library(tessary_highlight STATIC ${_hl_sources})
  target_include_directories(tessary_highlight PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tessary_highlight PUBLIC tessary_highlight_engine tessary_highlight_data)
endif()
