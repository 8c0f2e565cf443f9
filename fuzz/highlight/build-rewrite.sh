#!/usr/bin/env bash
# Builds the differential fuzzer of the word-alternation rewrite with clang 14,
# AddressSanitizer and UBSan (our Oniguruma included); scripts/fuzz-ci runs it
# from fuzz/highlight/seeds/rewrite (the seeds below):
#   fuzz/highlight/build-rewrite.sh [out dir]      (default: build-rewrite-fuzz)
# Run it for twenty minutes with:
#   build-rewrite-fuzz/rewrite_fuzz -max_total_time=1200 -timeout=30 build-rewrite-fuzz/corpus
# To go on past a difference, saving each one in crashes/, add
#   -fork=1 -ignore_crashes=1 -artifact_prefix=build-rewrite-fuzz/crashes/
# and with REWRITE_FUZZ_ASCII=1 in the environment the text stays ASCII, which
# looks past differences only ligature-like characters show.
# Input: first byte = pattern tokens (low six bits) and a caseless start
# (0x40), then one byte per token (below 0x80 a letter, else a piece of
# syntax), then one byte per text piece (from 0xC0 the letters of one of the
# pattern's alternatives).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$top/build-rewrite-fuzz}
mkdir -p "$out/corpus"
# shellcheck source=fuzz/highlight/onig.sh
. "$top/fuzz/highlight/onig.sh"
clang++-14 -std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$top/src" "$top/src/highlight/pattern_rewrite.cpp" \
  "$top/fuzz/highlight/rewrite_fuzz.cpp" "${onig_flags[@]}" -o "$out/rewrite_fuzz"
# A few seeds. Letters: 0-3 s, 4-6 f, 7-8 t, 9 i, 10 l, 11 a, 12 b, 13 k; syntax:
# 0x80 |, 0x84 (?:, 0x89 ), 0x93 (?i); text: 0 a, 1 b, 2 s, 4 t, 6 f, 10 l, 11 k,
# 0x13 ß, 0x15 ﬆ, 0x17 ﬁ.
# (?:ab|a|ak) on "aabak"
printf '\x09\x84\x0b\x0c\x80\x0b\x80\x0b\x0d\x89\x00\x00\x01\x00\x0b' >"$out/corpus/seed-prefix"
# (?i)(?:ss|st|s) on "ßﬆs"
printf '\x0a\x93\x84\x00\x00\x80\x00\x07\x80\x00\x89\x13\x15\x02' >"$out/corpus/seed-caseless"
# (?i)(?:fi|f|fl) on "ﬁfl"
printf '\x0a\x93\x84\x04\x09\x80\x04\x80\x04\x0a\x89\x17\x06\x0a' >"$out/corpus/seed-ligature"
echo "built $out/rewrite_fuzz"
