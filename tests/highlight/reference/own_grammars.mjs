// Checks that our own grammars give the constructs a user sees most the scopes
// they should have: each case is a few lines, a piece of text on its last line
// (first occurrence) and a scope that every character of it must carry.
//
// node own_grammars.mjs
import vsctm from 'vscode-textmate';
import { grammar_rows, find_grammar, make_registry } from './textmate.mjs';

const CASES = [
  // PHP pages: blocks in text, attributes and scripts; the HTML around them.
  ['php', ['<p><?php echo $name; ?></p>'], 'echo', 'support.function.construct.output.php'],
  ['php', ['<p><?php echo $name; ?></p>'], '$name', 'variable.other.php'],
  ['php', ['<p><?php echo $name; ?></p>'], '?>', 'punctuation.section.embedded.end.php'],
  ['php', ['<p><?php echo $name; ?></p>'], '</p>', 'meta.tag.structure.p.end.html'],
  ['php', ['<a href="<?= $url ?>">'], '$url', 'meta.embedded.block.php'],
  ['php', ['<script>', 'let n = <?= $n ?>;'], '$n', 'source.php'],
  ['php', ['<?php', '// note ?> after'], 'after', 'text.html.php'],
  ['php', ['<?php', '/* a', 'b */ $x = 1;'], '$x', 'variable.other.php'],
  // ASP, JSP, ADP: the three kinds of blocks and what stays HTML.
  ['asp', ['<%@ Language="VBScript" %>'], 'Language', 'entity.other.attribute-name.asp'],
  ['asp', ['<% Dim x %><b>'], 'Dim', 'storage.type.asp'],
  ['asp', ['<% Dim x %><b>'], '<b>', 'meta.tag.inline.b.start.html'],
  ['asp', ['<%-- hidden', 'still --%>'], 'still', 'comment.block.asp'],
  ['asp', ['<td class="<%= cls %>">'], 'cls', 'source.asp.vb.net'],
  ['jsp', ['<%@ page import="java.util.*" %>'], 'page', 'keyword.control.directive.jsp'],
  ['jsp', ['<% int n = 0; %>'], 'int', 'storage.type.primitive.java'],
  ['jsp', ['<%! private String s; %>'], 'private', 'storage.modifier.java'],
  ['jsp', ['<p>${user.name}</p>'], 'user', 'variable.other.jsp'],
  ['jsp', ['<p>${a gt 1}</p>'], 'gt', 'keyword.operator.word.jsp'],
  ['jsp', ['<%-- <% not code %> --%>'], 'not code', 'comment.block.jsp'],
  ['adp', ['<%', 'set x [list] ;# note'], 'set', 'keyword.other.tcl'],
  ['adp', ['<% # note', '%><b>'], '<b>', 'meta.tag.inline.b.start.html'],
  ['adp', ['<%= $x %>'], '$', 'punctuation.definition.variable.tcl'],
  // yaws: only <erl> blocks hold Erlang.
  ['yaws', ['<erl>', 'out(A) -> ok.'], 'out', 'entity.name.function.definition.erlang'],
  ['yaws', ['<erl>', '%% comment'], 'comment', 'comment.line.percentage.erlang'],
  ['yaws', ['<erl>', '</erl>', 'out(A)'], 'out', 'text.html.erlang.yaws'],
  ['yaws', ['<erl module=foo>'], 'module', 'entity.other.attribute-name.yaws'],
  // Java properties.
  ['properties', ['# comment'], 'comment', 'comment.line.number-sign.java-props'],
  ['properties', ['! comment'], '!', 'punctuation.definition.comment.java-props'],
  ['properties', ['a.b = c d'], 'a.b', 'variable.other.key.java-props'],
  ['properties', ['a.b = c d'], 'c d', 'string.unquoted.value.java-props'],
  ['properties', ['a:b'], ':', 'punctuation.separator.key-value.java-props'],
  ['properties', ['k v\\u00e9'], '\\u00e9', 'constant.character.escape.unicode.java-props'],
  ['properties', ['k = one \\', '  two'], 'two', 'string.unquoted.value.java-props'],
  ['properties', ['k = one \\\\', 'two = 2'], 'two', 'variable.other.key.java-props'],
  ['properties', ['k =', 'next = 1'], 'next', 'variable.other.key.java-props'],
  // DOT.
  ['dot', ['digraph G {'], 'digraph', 'storage.type.dot'],
  ['dot', ['  a -> b;'], '->', 'keyword.operator.edge.dot'],
  ['dot', ['  a [color=red];'], 'color', 'entity.other.attribute-name.dot'],
  ['dot', ['  a [color=red];'], 'red', 'constant.other.attribute-value.dot'],
  ['dot', ['  a [w=1.5];'], '1.5', 'constant.numeric.dot'],
  ['dot', ['  a [label="x\\ny"];'], '\\n', 'constant.character.escape.dot'],
  ['dot', ['  a [label=<<i>x</i>>];'], 'i', 'entity.name.tag.dot'],
  ['dot', ['  a [label=<<i>x</i>>];'], 'x', 'string.unquoted.html.dot'],
  ['dot', ['  /* c', 'still */'], 'still', 'comment.block.dot'],
  ['dot', ['  a:n -> c;'], 'n', 'support.constant.compass.dot'],
  ['dot', ['  c -> d;'], 'c', 'variable.other.node.dot'],
  // JavaDoc, reached through Groovy.
  ['groovy', ['/**', ' * @param count how many'], '@param', 'keyword.other.documentation.param.javadoc'],
  ['groovy', ['/**', ' * @param count how many'], 'count', 'variable.parameter.javadoc'],
  ['groovy', ['/**', ' * see {@link Foo#bar()}'], 'Foo#bar()', 'markup.underline.link.javadoc'],
  ['groovy', ['/** {@code a {b} c} */'], 'a {b} c', 'markup.raw.inline.javadoc'],
  ['groovy', ['/**', ' * <b>x</b>'], 'b', 'entity.name.tag.javadoc'],
  ['groovy', ['/** doc */ int x = 1'], 'int', 'storage.type.primitive.groovy'],
  ['groovy', ['/* plain @param */'], '@param', 'comment.block.groovy'],
  // Literate Haskell: code environments and bird tracks in LaTeX.
  ['lhs', ['\\begin{code}', 'main = print 1'], 'print', 'source.haskell'],
  ['lhs', ['\\begin{code}', '\\end{code}', 'main = x'], 'main', 'text.tex.latex.haskell'],
  ['lhs', ['> f :: Int'], 'Int', 'storage.type.haskell'],
  ['lhs', ['> f :: Int'], '>', 'punctuation.definition.bird-track.haskell'],
  ['lhs', ['> f :: Int', 'text Int'], 'Int', 'text.tex.latex.haskell'],
  ['lhs', ['\\section{Intro}'], 'Intro', 'entity.name.section.latex'],
  // Textile.
  ['textile', ['h2. Title'], 'Title', 'entity.name.section.textile'],
  ['textile', ['a *bold* word'], 'bold', 'markup.bold.textile'],
  ['textile', ['an _em_ word'], 'em', 'markup.italic.textile'],
  ['textile', ['* item'], '*', 'punctuation.definition.list_item.textile'],
  ['textile', ['see "docs":http://x.org/a'], 'http://x.org/a', 'markup.underline.link.textile'],
  ['textile', ['bc. raw *text*'], '*text*', 'markup.raw.block.textile'],
  ['textile', ['|_. Head |'], '_', 'entity.other.attribute-name.textile'],
];

const registry = await make_registry();
const rows = grammar_rows();
let passed = 0, failed = 0;
for (const [extension, lines, piece, scope] of CASES) {
  const grammar = await registry.loadGrammar(find_grammar(rows, extension).scope);
  let state = vsctm.INITIAL;
  let tokens = [];
  for (const line of lines) ({ tokens, ruleStack: state } = grammar.tokenizeLine(line, state));
  const last = lines[lines.length - 1];
  const start = last.indexOf(piece);
  const wrong = [];
  for (let i = start; i >= 0 && i < start + piece.length; ++i) {
    const t = tokens.find((t) => t.startIndex <= i && i < t.endIndex);
    if (!t || !t.scopes.includes(scope)) wrong.push(t ? t.scopes.join(' ') : '(none)');
  }
  if (start >= 0 && wrong.length === 0) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${extension} ${JSON.stringify(lines)}: ${JSON.stringify(piece)} lacks ${scope}; has ${wrong[0] ?? 'no such text'}`);
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
