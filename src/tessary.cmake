# The terminal program.
add_executable(tessary src/terminal_main.cpp)
target_link_libraries(tessary PRIVATE tessary_app tessary_ui tessary_term tessary_text)
