// Prints the tokens and scopes vscode-textmate gives a file, line by line, as
// our highlighter would be set up for the extension. A debugging aid for
// mismatches reported by compare.mjs.
//
// node scopes.mjs <extension> <file> [first line] [last line]   (lines from 1)
import fs from 'node:fs';
import { grammar_rows, find_grammar, split_lines, make_registry } from './textmate.mjs';
import vsctm from 'vscode-textmate';

const [extension, file, first = '1', last = 'Infinity'] = process.argv.slice(2);
if (!file) {
  console.error('usage: node scopes.mjs <extension> <file> [first line] [last line]');
  process.exit(2);
}
const row = find_grammar(grammar_rows(), extension);
const registry = await make_registry();
const grammar = row.scope ? await registry.loadGrammar(row.scope) : null;
if (!grammar) {
  console.log(`${row.name}: plain text`);
  process.exit(0);
}
let state = vsctm.INITIAL;
split_lines(fs.readFileSync(file, 'utf8')).forEach((line, i) => {
  const r = grammar.tokenizeLine(line, state);
  state = r.ruleStack;
  if (i + 1 < Number(first) || i + 1 > Number(last)) return;
  console.log(`${i + 1}: ${JSON.stringify(line)}`);
  for (const t of r.tokens) {
    console.log(`  ${JSON.stringify(line.slice(t.startIndex, t.endIndex))} ${t.scopes.join(' ')}`);
  }
});
