// Compares our highlighter (through the highlight-dump tool) with vscode-textmate
// character by character: foreground, background and font flags of every Unicode
// scalar of every line. Prints the agreement per file and the first mismatches.
//
// node compare.mjs --dump <highlight-dump> [--corpus corpus.txt] [--only substring] [--show N]
// Exit status 1 when a file that is not listed as a known failure is below 100 %.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { top, grammar_rows, find_grammar, split_lines, make_registry, style_lines, plain_style, scopes_at } from './textmate.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const dump = opt('--dump');
const corpus_file = opt('--corpus', path.join(path.dirname(new URL(import.meta.url).pathname), 'corpus.txt'));
const only = opt('--only', '');
const show = Number(opt('--show', '5'));
if (!dump) {
  console.error('usage: node compare.mjs --dump <highlight-dump> [--corpus file] [--only substring] [--show N]');
  process.exit(2);
}

// corpus.txt: "<extension> <path> [max lines] [known-failure]" per line; relative
// paths are from the repository top; # starts a comment.
// Small files made here for what real files rarely hold: line ends of every
// kind, a byte-order mark, characters outside the BMP (two UTF-16 units in the
// reference, one scalar in our offsets), an empty file.
const EDGE_CASES = [
  ['crlf-bom.py', '\ufeff# comment\r\nx = "caf\u00e9"\r\n\r\ny = 1 # lone \r inside\r\n'],
  ['astral.md', '# T\u{1F600}tle\n\n*em \u{1D11E}* and `c\u{1F680}de`\n> quote \u{10348}\n'],
  ['no-final-lf.js', 'let s = "\u{1F600}";\n// end'],
  ['empty.c', ''],
  ['blank-lines.sh', '\n\n\necho "$HOME"\n\n'],
];

function edge_case_entries(dir) {
  return EDGE_CASES.map(([name, text]) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    return { extension: path.extname(name).slice(1), file, max_lines: Infinity, known_failure: false };
  });
}

function read_corpus() {
  const entries = [];
  for (const raw of fs.readFileSync(corpus_file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [extension, file, max, known] = line.split(/\s+/);
    entries.push({
      extension,
      file: path.isAbsolute(file) ? file : path.join(top, file),
      max_lines: max && max !== '-' ? Number(max) : Infinity,
      known_failure: known === 'known-failure',
    });
  }
  return entries;
}

const same = (a, b) => a && b && a.fg === b.fg && a.bg === b.bg && a.flags === b.flags;
const show_style = (s) => (s ? `${s.fg}/${s.bg}/${s.flags}` : 'none');

// The dump's runs as one style per character; null for a line that failed.
function dump_styles(record, char_count) {
  if (record.runs === null) return null;
  const chars = new Array(char_count).fill(undefined);
  for (const [start, end, fg, bg, flags] of record.runs) {
    for (let i = start; i < end && i < char_count; ++i) chars[i] = { fg, bg, flags };
  }
  return chars;
}

const registry = await make_registry();
const rows = grammar_rows();
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'hl-reference-'));
let failed = false;
let total_chars = 0, total_agree = 0;

const edge_dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hl-edge-'));
for (const entry of [...read_corpus(), ...edge_case_entries(edge_dir)]) {
  if (only && !entry.file.includes(only)) continue;
  const name = path.relative(top, entry.file).startsWith('..') ? entry.file : path.relative(top, entry.file);
  if (!fs.existsSync(entry.file)) {
    console.log(`MISSING ${name}`);
    failed = true;
    continue;
  }
  // The dump reads the file itself, so its own line splitting is under test; a
  // capped file is first cut into a copy that both sides read.
  let input = entry.file;
  let lines = split_lines(fs.readFileSync(input, 'utf8'));
  if (lines.length > entry.max_lines) {
    input = path.join(tmp, `sample.${entry.extension}`);
    fs.writeFileSync(input, lines.slice(0, entry.max_lines).join('\n') + '\n');
    lines = split_lines(fs.readFileSync(input, 'utf8'));
  }

  const row = find_grammar(rows, entry.extension);
  const grammar = row.scope ? await registry.loadGrammar(row.scope) : null;
  let expected;
  const states = [];
  if (grammar) {
    expected = style_lines(grammar, registry, lines, states);
  } else {
    const plain = plain_style(registry);
    expected = lines.map((l) => Array.from(l, () => plain));
  }

  const started = process.hrtime.bigint();
  const run = spawnSync(dump, [entry.extension, input], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const dump_ms = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0) {
    console.log(`FAIL ${name}: highlight-dump exited ${run.status}: ${run.stderr.trim()}`);
    failed = true;
    continue;
  }
  const records = run.stdout.split('\n').filter((l) => l).map((l) => JSON.parse(l));

  let chars = 0, agree = 0, failed_lines = 0;
  const mismatches = [];
  if (records.length !== lines.length) mismatches.push(`line count: expected ${lines.length}, dump gave ${records.length}`);
  lines.forEach((line, i) => {
    const want = expected[i];
    const record = records[i];
    const got = record && record.line === i ? dump_styles(record, want.length) : null;
    if (record && record.runs === null) ++failed_lines;
    chars += want.length;
    let first_bad = -1;
    for (let c = 0; c < want.length; ++c) {
      if (got && same(want[c], got[c])) ++agree;
      else if (first_bad < 0) first_bad = c;
    }
    if (first_bad >= 0 && mismatches.length < show) {
      const ch = Array.from(line);
      const snippet = ch.slice(Math.max(0, first_bad - 10), first_bad + 20).join('');
      const scopes = grammar ? ` [${scopes_at(grammar, line, states[i], first_bad)}]` : '';
      mismatches.push(got
        ? `line ${i + 1} col ${first_bad}: expected ${show_style(want[first_bad])}, got ${show_style(got[first_bad])}` +
          ` near ${JSON.stringify(snippet)}${scopes}`
        : `line ${i + 1}: highlighting failed`);
    }
  });
  total_chars += chars;
  total_agree += agree;
  const pct = chars === 0 ? 100 : (100 * agree) / chars;
  const ok = agree === chars && records.length === lines.length;
  const tag = ok ? 'ok  ' : entry.known_failure ? 'KNOWN' : 'FAIL';
  console.log(`${tag} ${name} [${entry.extension} -> ${row.name}] ${pct.toFixed(3)} % of ${chars} characters agree` +
    ` (${lines.length} lines, ${failed_lines} failed, dump ${dump_ms.toFixed(0)} ms)`);
  for (const m of mismatches) console.log(`     ${m}`);
  if (!ok && !entry.known_failure) failed = true;
}
fs.rmSync(tmp, { recursive: true, force: true });
fs.rmSync(edge_dir, { recursive: true, force: true });
const overall = total_chars === 0 ? 100 : (100 * total_agree) / total_chars;
console.log(`overall: ${overall.toFixed(3)} % of ${total_chars} characters agree`);
process.exit(failed ? 1 : 0);
