// The reference tokenizer set up exactly as our highlighter is: the same grammar
// files under the same scope names (tm-grammars plus our own), the same theme,
// and the same choice of grammar by extension.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { scope_files, set_scopes, needed_scopes } from '../../../src/highlight/embed/grammar_files.mjs';

const require = createRequire(import.meta.url);
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const highlight_dir = path.join(top, 'src/highlight');
const grammar_set_cpp = path.join(highlight_dir, 'grammar_set.cpp');

// The set's rows as written in the C++ table: name, extensions, scope.
export function grammar_rows() {
  const text = fs.readFileSync(grammar_set_cpp, 'utf8');
  const rows = [];
  for (const m of text.matchAll(/^\s*\{"([^"]*)", \{([^}]*)\}, "([^"]*)"\},\s*$/gm)) {
    const extensions = [...m[2].matchAll(/"([^"]*)"/g)].map((e) => e[1]);
    rows.push({ name: m[1], extensions, scope: m[3] });
  }
  return rows;
}

const fold_ascii = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());

// Same rule as find_grammar_index: extensions backwards, then exact name, then Plain Text.
export function find_grammar(rows, lowered_extension) {
  for (let i = rows.length - 1; i >= 0; --i) {
    if (rows[i].extensions.some((e) => fold_ascii(e) === fold_ascii(lowered_extension))) return rows[i];
  }
  for (let i = rows.length - 1; i >= 0; --i) if (rows[i].name === lowered_extension) return rows[i];
  return rows[0];
}

// Lines as the terminal program's buffer splits a file: "\n" ends a line and a
// "\r" right before it goes too; a final "\n" does not start another line; an
// empty file is one empty line.
export function split_lines(text) {
  if (text === '') return [''];
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '' ) lines.pop();
  const ended = text.endsWith('\n') ? lines.length : lines.length - 1;
  for (let i = 0; i < ended; ++i) if (lines[i].endsWith('\r')) lines[i] = lines[i].slice(0, -1);
  return lines;
}

let onig_lib = null;
async function load_onig() {
  if (!onig_lib) {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
    onig_lib = oniguruma.loadWASM(wasm).then(() => ({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }));
  }
  return onig_lib;
}

export function theme_json() {
  return JSON.parse(fs.readFileSync(path.join(highlight_dir, 'themes/base16-ocean.dark.json'), 'utf8'));
}

// A registry that knows exactly the scopes our build embeds; any other include
// resolves to nothing, as in our engine.
export async function make_registry() {
  const files = scope_files(path.join(top, 'node_modules/tm-grammars'), path.join(highlight_dir, 'grammars'));
  const { scopes } = needed_scopes(set_scopes(grammar_set_cpp), files);
  const embedded = new Set(scopes);
  const registry = new vsctm.Registry({
    onigLib: load_onig(),
    loadGrammar: async (scope) =>
      embedded.has(scope) ? JSON.parse(fs.readFileSync(files.get(scope), 'utf8')) : null,
  });
  registry.setTheme(theme_json());
  return registry;
}

// vscode-textmate's font bits (italic 1, bold 2, underline 4) as ours (bold 1, underline 2, italic 4).
export function font_flags(vs_font) {
  return ((vs_font & 2) ? 1 : 0) | ((vs_font & 4) ? 2 : 0) | ((vs_font & 1) ? 4 : 0);
}
const FONT_MASK = 0b1111 << 11, FG_MASK = 0b111111111 << 15, BG_MASK = 0xff << 24;

// Per-character style of each line, carrying the state from line to line. A line
// is given without "\n": vscode-textmate appends one itself before matching, so
// it sees what our engine sees (line + "\n").
// Returns, per line, an array over Unicode scalars of {fg, bg, flags}; when
// `states` is given, it receives the state each line started in.
export function style_lines(grammar, registry, lines, states = null) {
  const color_map = registry.getColorMap().map((c) => (c ? c.toLowerCase() : c));
  const out = [];
  let state = vsctm.INITIAL;
  for (const line of lines) {
    if (states) states.push(state);
    const r = grammar.tokenizeLine2(line, state);
    state = r.ruleStack;
    const tokens = r.tokens;
    const per_unit = new Array(line.length);
    for (let t = 0; t < tokens.length; t += 2) {
      const start = tokens[t];
      const end = t + 2 < tokens.length ? tokens[t + 2] : line.length;
      const meta = tokens[t + 1];
      const style = {
        fg: color_map[(meta & FG_MASK) >>> 15],
        bg: color_map[(meta & BG_MASK) >>> 24],
        flags: font_flags((meta & FONT_MASK) >>> 11),
      };
      for (let i = start; i < Math.min(end, line.length); ++i) per_unit[i] = style;
    }
    const chars = [];
    for (let i = 0; i < line.length; ) {
      chars.push(per_unit[i]);
      const cp = line.codePointAt(i);
      i += cp > 0xffff ? 2 : 1;
    }
    out.push(chars);
  }
  return out;
}

// The style every character gets when the set has no grammar for a file.
export function plain_style(registry) {
  const color_map = registry.getColorMap().map((c) => (c ? c.toLowerCase() : c));
  return { fg: color_map[1], bg: color_map[2], flags: 0 };
}

// The scopes vscode-textmate gives the character at a (scalar) column, for reports.
export function scopes_at(grammar, line, state, column) {
  const unit = Array.from(line).slice(0, column).join('').length;
  const token = grammar.tokenizeLine(line, state).tokens.find((t) => t.startIndex <= unit && unit < t.endIndex);
  return token ? token.scopes.join(' ') : '';
}
