# DejaVu fonts (Debian fonts-dejavu-core), embedded at build time.
set(TESSARY_DEJAVU_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder with the DejaVu TrueType fonts")
set(_font_sources "")
foreach(pair "DejaVuSansMono.ttf:dejavu_sans_mono" "DejaVuSansMono-Oblique.ttf:dejavu_sans_mono_oblique"
             "DejaVuSans.ttf:dejavu_sans")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/font_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${TESSARY_DEJAVU_DIR}/${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_font.cmake
    DEPENDS ${TESSARY_DEJAVU_DIR}/${file} ${CMAKE_CURRENT_LIST_DIR}/embed_font.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  list(APPEND _font_sources ${out})
endforeach()
add_library(tessary_gui_font_data STATIC ${_font_sources})
