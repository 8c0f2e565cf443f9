# Tests of the highlighter's built-in data: the grammar set table and the embedded grammars.
tessary_test(tessary_highlight_data_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grammar_set_test.cpp ${CMAKE_CURRENT_LIST_DIR}/builtin_data_test.cpp
  LIBS tessary_highlight_data nlohmann_json::nlohmann_json)

# The comparisons with the reference tokenizer run on the build machine only.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(TESSARY_NODE node REQUIRED)

# Our own grammars give their constructs the scopes they should (through vscode-textmate).
add_test(NAME highlight_own_grammars
  COMMAND ${TESSARY_NODE} ${CMAKE_CURRENT_LIST_DIR}/reference/own_grammars.mjs
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# Our highlighter against vscode-textmate on real files, character by character.
if(TARGET highlight-dump)
  add_test(NAME highlight_reference_corpus
    COMMAND ${TESSARY_NODE} ${CMAKE_CURRENT_LIST_DIR}/reference/compare.mjs --dump $<TARGET_FILE:highlight-dump>
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(highlight_reference_corpus PROPERTIES TIMEOUT 600)
endif()
