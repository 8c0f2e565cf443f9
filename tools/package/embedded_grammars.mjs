// Prints, as JSON, every grammar file the built-in set embeds (the same
// choice the embedding generator makes) with what the grammar package says of
// its source and licence. The release notices are made from this list, so a
// grammar added to the set cannot ship without its notice.
//
// node embedded_grammars.mjs <tm-grammars dir> <own grammars dir> <grammar_set.cpp>
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { scope_files, set_scopes, needed_scopes } from '../../src/highlight/embed/grammar_files.mjs';

const [tm_dir, own_dir, set_cpp] = process.argv.slice(2);
const files = scope_files(tm_dir, own_dir);
const { scopes } = needed_scopes(set_scopes(set_cpp), files);
const { grammars } = await import(pathToFileURL(path.join(tm_dir, 'index.js')).href);
const by_name = new Map(grammars.map((g) => [g.name, g]));

const out = scopes.map((scope) => {
  const file = files.get(scope);
  const own = path.resolve(path.dirname(file)) === path.resolve(own_dir);
  const meta = own ? undefined : by_name.get(path.basename(file, '.json'));
  return {
    scope,
    file: path.basename(file),
    own,
    name: JSON.parse(fs.readFileSync(file, 'utf8')).name ?? scope,
    source: meta?.source ?? null,
    license: meta?.license ?? null,
    license_url: meta?.licenseUrl ?? null,
  };
});
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
