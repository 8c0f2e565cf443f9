# Windows 10 and 11 have icu.dll in System32; Wine has none. For running the
# programs and tests under Wine, ICU's common library is built from Debian's
# source package (the same ICU release the Linux build links) into a DLL of
# that name with the same unversioned exports. Never shipped: scripts/check-windows
# puts it in the Wine prefix's System32, where Windows keeps its own.
#
# Only the files the functions in icu.def need, directly or through others
# (found with nm on Debian's libicuuc.a), and wintz for Windows' time zones.
set(_icu_files
  appendable bmpset bytesinkutil bytestream bytestrie charstr cmemory cstring edits emojiprops
  loadednormalizer2impl localebuilder locid loclikely locmap normalizer2 normalizer2impl patternprops
  propname putil resource stringpiece uarrsort ubidi_props ucase uchar ucharstrie ucharstrieiterator
  ucln_cmn ucmndata ucol_swp ucptrie udata udatamem udataswp uenum uhash uinvchar uloc uloc_keytype
  uloc_tag umapfile umath umutablecptrie umutex unifilt unifunct uniset unisetspan unistr unistr_case
  uobject uprops uresbund uresdata uscript_props ustrcase ustrcase_locale ustrenum ustring ustrtrns
  utf_impl util utrace utrie2 utrie_swap uvector uvectr32 wintz)
list(TRANSFORM _icu_files PREPEND ${TESSARY_ICU_SOURCE}/source/common/)
list(TRANSFORM _icu_files APPEND .cpp)
add_library(icu_for_wine SHARED EXCLUDE_FROM_ALL ${_icu_files} ${TESSARY_ICU_SOURCE}/source/stubdata/stubdata.cpp)
# Its import library stays beside it: in the build folder it would take the
# place of the one written from icu.def, and the programs would then import
# from icu.dll what only this build of it has (pthread and unwind functions).
set_target_properties(icu_for_wine PROPERTIES OUTPUT_NAME icu PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-icu
                                              ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-icu)
target_include_directories(icu_for_wine PRIVATE ${TESSARY_ICU_SOURCE}/source/common)
# Static-implementation mode marks nothing dllexport, so the linker exports
# every symbol; the case, property and UTF-8 tables are compiled in, so the
# stub data library serves what tessary calls.
target_compile_definitions(icu_for_wine PRIVATE U_COMMON_IMPLEMENTATION U_STATIC_IMPLEMENTATION U_DISABLE_RENAMING=1
                                                U_ATTRIBUTE_DEPRECATED=)
# ICU 72 is written for C++11 to 17; speed under Wine does not matter, build time does.
set_target_properties(icu_for_wine PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS ON)
target_compile_options(icu_for_wine PRIVATE -w -O0)
target_link_options(icu_for_wine PRIVATE -static -Wl,--export-all-symbols)
