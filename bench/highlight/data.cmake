# Inflating the embedded grammar data.
tessary_bench(highlight_data_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_bench.cpp LIBS tessary_highlight_data)
