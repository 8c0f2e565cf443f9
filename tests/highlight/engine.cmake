# Tests of the highlighter engine (tiny grammars given as JSON) and of the
# public Highlighter over the built-in data.
tessary_test(highlight_engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_tokenizer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_theme_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_state_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_scanner_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_resume_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/engine_rule_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pattern_rewrite_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/raw_search.cpp
  LIBS tessary_highlight_engine)

if(TARGET tessary_highlight)
  tessary_test(highlighter_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/highlighter_test.cpp
    LIBS tessary_highlight Threads::Threads)
endif()

if(TARGET tessary_highlight)
  tessary_test(line_cache_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_cache_test.cpp ${CMAKE_CURRENT_LIST_DIR}/line_cache_resume_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/line_cache_budget_test.cpp
    LIBS tessary_highlight)
endif()
if(TARGET line_cache_tests)
  # GCC 12 reports a false -Wrestrict on std::string::replace (GCC bug 105329).
  target_compile_options(line_cache_tests PRIVATE -Wno-restrict)
endif()
