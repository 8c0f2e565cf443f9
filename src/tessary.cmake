# The terminal program.
if(NOT TARGET tessary_ui)
  return()
endif()
add_executable(tessary src/terminal_main.cpp)
target_link_libraries(tessary PRIVATE tessary_app tessary_ui tessary_term tessary_text)
if(WIN32)
  target_link_libraries(tessary PRIVATE tessary_resources)
endif()

# The same program highlighting from line 0 on every frame: only for
# measuring what the highlighting cache saves.
add_executable(tessary_uncached EXCLUDE_FROM_ALL src/terminal_main.cpp)
target_compile_definitions(tessary_uncached PRIVATE TESSARY_HIGHLIGHT_FROM_LINE_ZERO=1)
target_link_libraries(tessary_uncached PRIVATE tessary_app tessary_ui tessary_term tessary_text)
