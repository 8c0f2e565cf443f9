# The TextMate engine (patterns, rules, tokenizer, theme) and, on top of it and
# the built-in data, the public Highlighter.
set(_hl_engine_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(tessary_highlight_engine STATIC
  ${_hl_engine_dir}/regex.cpp
  ${_hl_engine_dir}/pattern_rewrite.cpp
  ${_hl_engine_dir}/theme.cpp
  ${_hl_engine_dir}/selector.cpp
  ${_hl_engine_dir}/raw_grammar.cpp
  ${_hl_engine_dir}/rule.cpp
  ${_hl_engine_dir}/grammar.cpp
  ${_hl_engine_dir}/registry.cpp
  ${_hl_engine_dir}/scope_stack.cpp
  ${_hl_engine_dir}/tokenizer.cpp)
target_include_directories(tessary_highlight_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tessary_highlight_engine
  PUBLIC tessary_text onig
  PRIVATE nlohmann_json::nlohmann_json)

if(TARGET tessary_highlight_data)
  add_library(tessary_highlight STATIC ${_hl_engine_dir}/highlighter.cpp ${_hl_engine_dir}/line_cache.cpp)
  target_include_directories(tessary_highlight PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tessary_highlight PUBLIC tessary_highlight_engine tessary_highlight_data)
endif()
