#!/usr/bin/env bash
# Runs the highlighter benchmark and its vscode-textmate anchor in one go and
# prints both throughputs and their ratio per corpus file. The two sides take
# turns, three rounds of each, and each side's best throughput counts: this
# machine's speed moves by a third for minutes at a time, and a slow spell
# that fell on one side only would decide the ratios.
#
# bench/highlight/compare-speed.sh [engine benchmark binary] [--only substring]
# The engine benchmark is a Google Benchmark program whose cases report bytes
# per second and carry the corpus file's base name in their names.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
engine=${1:-$top/build/bench/highlight_engine_bench}
shift || true
only=()
if [ "${1:-}" = --only ]; then only=(--only "$2"); fi

if [ ! -x "$engine" ]; then
  echo "compare-speed: no benchmark at $engine (build it with: cmake --build build --target bench)" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Tokenizing alone: the memory cases before it leave a large, scattered heap.
for round in 1 2 3; do
  "$engine" --benchmark_filter=Tokenize --benchmark_format=json >"$tmp/engine$round.json"
  node "$top/bench/highlight/reference-bench.mjs" --json --min-seconds 0.5 "${only[@]}" >"$tmp/anchor$round.json"
done

node - "$tmp" <<'JS'
const fs = require('fs');
const path = require('path');
const dir = process.argv[2];
// The best of the rounds of each case.
const engine = [];
const anchor = [];
for (const round of [1, 2, 3]) {
  for (const b of JSON.parse(fs.readFileSync(path.join(dir, `engine${round}.json`), 'utf8')).benchmarks) {
    if (!b.bytes_per_second || (b.run_type !== undefined && b.run_type !== 'iteration')) continue;
    const name = b.run_name || b.name;
    const seen = engine.find((e) => e.name === name);
    if (!seen) engine.push({ name, bytes_per_second: b.bytes_per_second });
    else seen.bytes_per_second = Math.max(seen.bytes_per_second, b.bytes_per_second);
  }
  for (const a of JSON.parse(fs.readFileSync(path.join(dir, `anchor${round}.json`), 'utf8'))) {
    const seen = anchor.find((e) => e.file === a.file);
    if (!seen) anchor.push(a);
    else seen.mb_per_s = Math.max(seen.mb_per_s, a.mb_per_s);
  }
}
console.log(`${'file'.padEnd(28)} ${'ours MB/s'.padStart(10)} ${'anchor MB/s'.padStart(12)} ${'ratio'.padStart(7)}`);
let worst = Infinity;
for (const a of anchor) {
  const b = engine.find((e) => e.name.includes(a.file));
  if (!b) continue;
  const ours = b.bytes_per_second / 1e6;
  const ratio = ours / a.mb_per_s;
  worst = Math.min(worst, ratio);
  console.log(`${a.file.padEnd(28)} ${ours.toFixed(3).padStart(10)} ${a.mb_per_s.toFixed(3).padStart(12)} ${ratio.toFixed(2).padStart(6)}x`);
}
if (worst !== Infinity) console.log(`lowest ratio: ${worst.toFixed(2)}x`);
JS
