# Highlighter speed and memory; bench/highlight/compare-speed.sh runs it beside
# the vscode-textmate anchor on the same corpus.
if(TARGET tessary_highlight)
  tessary_bench(highlight_engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LIBS tessary_highlight)
  target_compile_definitions(highlight_engine_bench PRIVATE TESSARY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
