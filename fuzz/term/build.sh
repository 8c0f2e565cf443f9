#!/usr/bin/env bash
# Builds the key decoder fuzzer with clang and libFuzzer, and runs it when
# given a time: fuzz/term/build.sh [SECONDS]
# The binary and its corpus live in build-fuzz/ (not part of the normal build).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$top/build-fuzz"
mkdir -p "$out/corpus"
clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$top/src" "$top/fuzz/term/decoder_fuzz.cpp" "$top/src/term/decoder.cpp" "$top/src/text/utf8.cpp" \
  $(pkg-config --cflags --libs icu-uc) -o "$out/decoder_fuzz"
# Seeds: a few well-formed sequences of each kind.
printf '\x00a\x1b[1;5A\x1b[6;5~' >"$out/corpus/seed-keys"
printf '\x00\x1b[122;6:3u\x1b[27;2;13~\x1bOP' >"$out/corpus/seed-protocols"
printf '\x03\x1b[200~p\xc3\xa9\x1b[201~\x1b[<0;1;2M\x1b[I' >"$out/corpus/seed-other"
if [ $# -ge 1 ]; then
  "$out/decoder_fuzz" -max_total_time="$1" -max_len=512 "$out/corpus"
fi
