# Tests of the highlighter's built-in data: the grammar set table and the embedded grammars.
tessary_test(tessary_highlight_data_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grammar_set_test.cpp ${CMAKE_CURRENT_LIST_DIR}/builtin_data_test.cpp
  LIBS tessary_highlight_data nlohmann_json::nlohmann_json)
