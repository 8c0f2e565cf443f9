// Where each TextMate scope's grammar file lives, and which scopes the built-in
// set needs. Shared by the embedding generator and the reference test, so both
// sides always see the same grammars under the same scope names.
import fs from 'node:fs';
import path from 'node:path';

// Our own grammars win over a tm-grammars file of the same scope: the set names
// them explicitly (text.html.php above all, which other grammars include).
export function scope_files(tm_grammars_dir, own_grammars_dir) {
  const files = new Map();
  const add_dir = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const name of fs.readdirSync(dir).sort()) {
      if (!name.endsWith('.json')) continue;
      const file = path.join(dir, name);
      const grammar = JSON.parse(fs.readFileSync(file, 'utf8'));
      if (typeof grammar.scopeName === 'string') files.set(grammar.scopeName, file);
    }
  };
  add_dir(path.join(tm_grammars_dir, 'grammars'));
  add_dir(own_grammars_dir);
  return files;
}

// The scopes a grammar refers to through `include` anywhere in it (rules,
// repositories, captures, injections): "scope" and "scope#rule" both count.
export function included_scopes(grammar) {
  const found = new Set();
  const walk = (node) => {
    if (Array.isArray(node)) { node.forEach(walk); return; }
    if (node === null || typeof node !== 'object') return;
    for (const [key, value] of Object.entries(node)) {
      if (key === 'include' && typeof value === 'string') {
        if (value.startsWith('#') || value.startsWith('$')) continue;
        const scope = value.split('#')[0];
        if (scope) found.add(scope);
      } else {
        walk(value);
      }
    }
  };
  walk(grammar);
  return found;
}

// The root scopes of the set, read from the C++ table so it stays the one place
// that lists them: each row ends with its scope string.
export function set_scopes(grammar_set_cpp) {
  const text = fs.readFileSync(grammar_set_cpp, 'utf8');
  const scopes = [];
  for (const m of text.matchAll(/^\s*\{"[^"]*", \{[^}]*\}, "([^"]*)"\},\s*$/gm)) {
    if (m[1]) scopes.push(m[1]);
  }
  return scopes;
}

// Every scope reachable from the roots that has a grammar file, in a stable order.
// Includes of scopes without a file are left out: they match nothing.
export function needed_scopes(roots, files) {
  const seen = new Set();
  const missing = new Set();
  const queue = [...roots];
  while (queue.length > 0) {
    const scope = queue.shift();
    if (seen.has(scope) || missing.has(scope)) continue;
    const file = files.get(scope);
    if (!file) { missing.add(scope); continue; }
    seen.add(scope);
    for (const inc of included_scopes(JSON.parse(fs.readFileSync(file, 'utf8')))) queue.push(inc);
  }
  return { scopes: [...seen].sort(), missing: [...missing].sort() };
}
