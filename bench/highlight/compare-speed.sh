#!/usr/bin/env bash
# Runs the highlighter benchmark and its vscode-textmate anchor in one go and
# prints both throughputs and their ratio per corpus file. Each side is timed
# three times per file and its best throughput counts, so that a busy moment
# on the machine does not decide a ratio.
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
"$engine" --benchmark_filter=Tokenize --benchmark_repetitions=3 --benchmark_format=json >"$tmp/engine.json"
node "$top/bench/highlight/reference-bench.mjs" --json --repetitions 3 --min-seconds 0.5 "${only[@]}" >"$tmp/anchor.json"

node - "$tmp/engine.json" "$tmp/anchor.json" <<'JS'
const fs = require('fs');
const [engine_file, anchor_file] = process.argv.slice(2);
// The best of the repetitions of each case.
const engine = [];
for (const b of JSON.parse(fs.readFileSync(engine_file, 'utf8')).benchmarks) {
  if (!b.bytes_per_second || (b.run_type !== undefined && b.run_type !== 'iteration')) continue;
  const name = b.run_name || b.name;
  const seen = engine.find((e) => e.name === name);
  if (!seen) engine.push({ name, bytes_per_second: b.bytes_per_second });
  else seen.bytes_per_second = Math.max(seen.bytes_per_second, b.bytes_per_second);
}
const anchor = JSON.parse(fs.readFileSync(anchor_file, 'utf8'));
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
