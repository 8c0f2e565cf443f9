#!/usr/bin/env bash
# Builds the differential fuzzer of our Oniguruma against the stock 6.9.8
# (libonig-dev), with clang 14, AddressSanitizer and UBSan on our side (our
# Oniguruma included); scripts/fuzz-ci runs it from fuzz/highlight/seeds/:
#   fuzz/highlight/build-stock.sh [out dir]      (default: build-stock-fuzz)
# The stock library answers from onig-stock, built beside the fuzzer (or
# named by ONIG_STOCK). Run it for ten minutes with:
#   build-stock-fuzz/stock_fuzz -max_total_time=600 -timeout=30 -fork=1 -ignore_timeouts=1 build-stock-fuzz/corpus
# (some generated patterns take minutes on both sides: nested look-behinds
# before lazy repeats; such timeouts are no difference, and are passed over)
# Input: first byte = number of patterns (1 + n % 3); per pattern a length
# byte (n % 24) and one byte per piece of syntax; then one byte per text piece.
# Or, after a first byte 0xFF, patterns and a text as they are, each ended by
# a NUL (the committed seeds, made by fuzz/highlight/make-seeds.py).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$top/build-stock-fuzz}
mkdir -p "$out/corpus"
stock=$top/tests/highlight/stock
clang++-14 -std=c++2b -O2 -g "$stock/stock_main.cpp" "$stock/onig_side.cpp" "$stock/exchange.cpp" \
  $(pkg-config --cflags --libs oniguruma) -o "$out/onig-stock"
onig_coverage=1
# shellcheck source=fuzz/highlight/onig.sh
. "$top/fuzz/highlight/onig.sh"
clang++-14 -std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$top/src" -I"$top/tests/highlight" \
  "$top/src/highlight/regex.cpp" "$top/src/highlight/pattern_rewrite.cpp" "$stock/exchange.cpp" \
  "$stock/onig_side.cpp" "$stock/ours_set.cpp" "$stock/stock_process.cpp" "$top/fuzz/highlight/stock_fuzz.cpp" \
  "${onig_flags[@]}" -o "$out/stock_fuzz"
# Seeds: an identifier before a boundary, assertion alternatives, keywords.
printf '\x00\x06\x3d\x2a\x1c\x18\x30\x12\x03\x56\x57\x23\x13\x01\x00' >"$out/corpus/seed-boundary"
printf '\x01\x04\x00\x55\x11\x56\x03\x55\x10\x23\x22\x21\x24' >"$out/corpus/seed-keywords"
echo "built $out/stock_fuzz"
