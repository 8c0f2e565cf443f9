# cmake -DINPUT=font.ttf -DOUTPUT=out.cpp -DSYMBOL=name -P embed_font.cmake
# Writes the font's bytes as a C++ array, so the program needs no font files.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace gui::fonts {\nextern const std::uint8_t ${SYMBOL}[${size}] = {\n${bytes}\n};\nextern const std::size_t ${SYMBOL}_size = ${size};\n}\n")
