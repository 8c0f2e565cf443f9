// The anchor for the highlighter benchmark: vscode-textmate's throughput on the
// reference corpus, tokenizing line by line with the state carried over, as the
// editor does. Prints MB/s per file (MB = 10^6 bytes of UTF-8 text, each line
// counted with its line feed).
//
// node reference-bench.mjs [--corpus file] [--only substring] [--min-seconds s]
//                          [--repetitions n] [--json]
// With repetitions, each file is timed n times for --min-seconds and the best
// throughput counts: a busy moment on the machine slows one timing, not all.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vsctm from 'vscode-textmate';
import { top, grammar_rows, find_grammar, split_lines, make_registry } from '../../tests/highlight/reference/textmate.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const here = path.dirname(fileURLToPath(import.meta.url));
const corpus_file = opt('--corpus', path.join(top, 'tests/highlight/reference/corpus.txt'));
const only = opt('--only', '');
const min_seconds = Number(opt('--min-seconds', '1'));
const repetitions = Number(opt('--repetitions', '1'));
const as_json = args.includes('--json');

function read_corpus() {
  const entries = [];
  for (const raw of fs.readFileSync(corpus_file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [extension, file, max] = line.split(/\s+/);
    entries.push({
      extension,
      file: path.isAbsolute(file) ? file : path.join(top, file),
      max_lines: max && max !== '-' ? Number(max) : Infinity,
    });
  }
  return entries;
}

function tokenize_all(grammar, lines) {
  let state = vsctm.INITIAL;
  for (const line of lines) state = grammar.tokenizeLine2(line, state).ruleStack;
}

const registry = await make_registry();
const rows = grammar_rows();
const results = [];
for (const entry of read_corpus()) {
  if (only && !entry.file.includes(only)) continue;
  if (!fs.existsSync(entry.file)) continue;
  const row = find_grammar(rows, entry.extension);
  if (!row.scope) continue;
  let lines = split_lines(fs.readFileSync(entry.file, 'utf8'));
  if (lines.length > entry.max_lines) lines = lines.slice(0, entry.max_lines);
  const bytes = lines.reduce((n, l) => n + Buffer.byteLength(l, 'utf8') + 1, 0);
  const grammar = await registry.loadGrammar(row.scope);
  // The first pass compiles the rules and warms the JIT; only later passes count.
  tokenize_all(grammar, lines);
  let mb_per_s = 0;
  for (let r = 0; r < repetitions; ++r) {
    let runs = 0;
    const started = process.hrtime.bigint();
    let elapsed = 0;
    do {
      tokenize_all(grammar, lines);
      ++runs;
      elapsed = Number(process.hrtime.bigint() - started) / 1e9;
    } while (elapsed < min_seconds);
    mb_per_s = Math.max(mb_per_s, (bytes * runs) / elapsed / 1e6);
  }
  results.push({ file: path.basename(entry.file), path: entry.file, grammar: row.name, bytes, mb_per_s });
  if (!as_json) console.log(`${path.basename(entry.file).padEnd(28)} ${row.name.padEnd(28)} ${(bytes / 1024).toFixed(0).padStart(6)} KiB ${mb_per_s.toFixed(3).padStart(8)} MB/s`);
}
if (as_json) console.log(JSON.stringify(results, null, 1));
