#!/usr/bin/env bash
# Builds the highlighter's libFuzzer target with clang 14, AddressSanitizer and
# UBSan, embedding the built-in grammars as the project build does:
#   fuzz/highlight/build.sh [out dir]        (default: build-hl-fuzz)
# Run it for five minutes with:
#   build-hl-fuzz/highlight_fuzz -max_total_time=300 -timeout=60 build-hl-fuzz/corpus
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$top/build-hl-fuzz}
mkdir -p "$out/corpus"
hl=$top/src/highlight
node "$hl/embed/embed.mjs" "$out/builtin_blobs.cpp" "$top/node_modules/tm-grammars" "$hl/grammars" \
  "$hl/grammar_set.cpp" "$hl/themes/base16-ocean.dark.json" >/dev/null
# The sources of the libraries the project links, from the lists it builds them from.
sources=()
while read -r library f; do
  case $library in engine | highlight | data) sources+=("$hl/$f") ;; esac
done <"$hl/sources.txt"
while read -r f; do sources+=("$top/src/text/$f"); done <"$top/src/text/sources.txt"
sources+=("$out/builtin_blobs.cpp" "$top/fuzz/highlight/highlight_fuzz.cpp")
# shellcheck source=fuzz/highlight/onig.sh
. "$top/fuzz/highlight/onig.sh"
# shellcheck disable=SC2046
clang++-14 -std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$top/src" "${sources[@]}" "${onig_flags[@]}" \
  $(pkg-config --cflags --libs icu-uc icu-i18n zlib) -o "$out/highlight_fuzz"
# A few seeds: real snippets of each grammar.
printf '\x00#include <x>\nint main() { /* c */ return "s"[0]; }\n' >"$out/corpus/seed-cpp"
printf '\x01# T\n\n*a* **b** `c`\n```cpp\nint x;\n```\n> q\n' >"$out/corpus/seed-md"
printf '\x02<html><script>var a = 1;</script><style>p { color: red }</style><!-- c --></html>\n' >"$out/corpus/seed-html"
echo "built $out/highlight_fuzz"
