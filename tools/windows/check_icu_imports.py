#!/usr/bin/env python3
"""Checks that the ICU functions a Windows program imports from icu.dll are
ones Windows' own icu.dll has: ICU's stable C API as of ICU 64 (Windows 10
1903), the oldest Windows the programs run on.

    check_icu_imports.py --headers DIR [--headers DIR...] [--max 64] PROGRAM.exe...
    check_icu_imports.py --headers DIR --names NAME...

Each function's first version is read from the "@stable ICU NN" tag of its
declaration in ICU's own headers (the unicode/ folders of the ICU source or
of Debian's libicu-dev). A function ICU marks internal counts when a stable
macro of the headers expands to a call of it (utf8_prevCharSafeBody behind
U8_PREV), with that macro's version. Draft, deprecated and internal
functions, C++ names and names the headers do not declare are refused.
Exits 1 on any refusal, printing each.
"""
import argparse
import pathlib
import re
import subprocess
import sys

COMMENT = re.compile(r"/\*\*(.*?)\*/", re.S)
TAG = re.compile(r"[@\\](stable|draft|deprecated|internal|obsolete|system)\b(?:\s+ICU\s+([0-9]+(?:\.[0-9]+)*))?")
C_FUNCTION = re.compile(r"\bU_(?:CAPI|STABLE|DRAFT|DEPRECATED|INTERNAL|OBSOLETE)\b[^;{(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")
MACRO = re.compile(r"\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)")


def version(text):
    return tuple(int(part) for part in text.split("."))


def status(comment):
    """The comment's stable version, or the first other tag it carries."""
    tags = TAG.findall(comment)
    for kind, ver in tags:
        if kind == "stable" and ver:
            return ("stable", version(ver))
    for kind, ver in tags:
        if kind not in ("system", "stable"):
            return (kind, version(ver) if ver else None)
    return ("untagged", None)


def macro_body(text, start):
    """The text of a #define from `start` (inside its first line) to its last continued line."""
    end = start
    while True:
        newline = text.find("\n", end)
        if newline < 0:
            return text[start:]
        if text[newline - 1] != "\\":
            return text[start:newline]
        end = newline + 1


def read_headers(folders):
    """{function: (kind, version)}, {macro: version} of stable macros, {macro: body} of all."""
    functions, stable_macros, macros = {}, {}, {}
    for folder in folders:
        for header in sorted(pathlib.Path(folder).glob("*.h")):
            text = header.read_text(encoding="utf-8", errors="replace")
            for macro in re.finditer(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)", text, re.M):
                macros.setdefault(macro.group(1), macro_body(text, macro.end()))
            for comment in COMMENT.finditer(text):
                following = text[comment.end():]
                kind = status(comment.group(1))
                macro = MACRO.match(following)
                if macro:
                    if kind[0] == "stable":
                        stable_macros[macro.group(1)] = min(kind[1], stable_macros.get(macro.group(1), kind[1]))
                    continue
                # The declaration the comment belongs to ends at the first ; or {.
                declaration = re.split(r"[;{]|/\*\*", following, maxsplit=1)[0]
                function = C_FUNCTION.search(declaration)
                if function and not declaration.lstrip().startswith("#"):
                    name = function.group(1)
                    # Declared twice (a header and a compatibility copy): the older word wins.
                    if name not in functions or kind[0] == "stable":
                        functions[name] = kind
    return functions, stable_macros, macros


def expansion(name, macros, seen):
    """Every identifier a macro expands to, through the macros it uses."""
    for word in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", macros.get(name, "")):
        if word not in seen:
            seen.add(word)
            expansion(word, macros, seen)
    return seen


def first_version(name, functions, stable_macros, macros):
    """The ICU version a name became usable in, or a reason it is not."""
    kind, ver = functions.get(name, (None, None))
    if kind is None:
        return None, "not declared in ICU's C headers"
    if kind == "stable":
        return ver, None
    if kind == "internal":
        uses = [v for macro, v in stable_macros.items() if name in expansion(macro, macros, set())]
        if uses:
            return min(uses), None
    return None, f"{kind} in ICU's headers, not stable API"


def icu_imports(exe):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True, capture_output=True,
                          text=True).stdout
    names, in_icu = [], False
    for line in dump.splitlines():
        fields = line.split()
        if "DLL Name:" in line:
            in_icu = fields[-1].lower() == "icu.dll"
        elif in_icu and len(fields) == 3 and re.fullmatch(r"[0-9a-f]+", fields[0]):
            names.append(fields[2])
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--headers", action="append", required=True)
    parser.add_argument("--max", default="64")
    parser.add_argument("--names", nargs="+", help="check these names instead of a program's imports")
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    functions, stable_macros, macros = read_headers(args.headers)
    if not functions:
        print(f"check_icu_imports: no ICU declarations under {', '.join(args.headers)}", file=sys.stderr)
        return 1
    limit = version(args.max)
    wanted = [("", args.names)] if args.names else [(p, icu_imports(p)) for p in args.programs]
    refused = 0
    for program, names in wanted:
        label = f"{pathlib.Path(program).name} imports " if program else ""
        for name in names:
            ver, reason = first_version(name, functions, stable_macros, macros)
            shown = "ICU " + ".".join(map(str, ver)) if ver else ""
            if reason:
                print(f"check_icu_imports: {label}{name}: {reason}", file=sys.stderr)
                refused += 1
            elif ver > limit:
                print(f"check_icu_imports: {label}{name}: first in {shown}, newer than ICU {args.max}",
                      file=sys.stderr)
                refused += 1
            else:
                print(f"check_icu_imports: {label}{name}: {shown}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
