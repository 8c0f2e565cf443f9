#!/usr/bin/env python3
"""Writes the third-party notices of a release, made from the works' own
licence files: the vendored sources' licence files, Debian's copyright files
of the libraries and fonts the programs link or embed, and the grammar
package's licence records for exactly the grammars the highlighter embeds.

    notices.py --platform linux|windows --notices OUT.txt [--copyright OUT]

--copyright also writes the Debian package's machine-readable copyright file.
A licence file that is missing stops the script: a release never goes out
with a notice left out.
"""
import argparse
import json
import os
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
TM_GRAMMARS = TOP / "node_modules" / "tm-grammars"
RULE = "=" * 78


def debian_copyright(package):
    return Path("/usr/share/doc") / package / "copyright"


# name, what it is, where its licence text is, its licence's short name
# (Debian's), and the platforms whose programs carry it.
WORKS = [
    ("Oniguruma 6.9.8", "regular expression library, built into both programs with our changes",
     TOP / "third_party/oniguruma/COPYING", "BSD-2-clause", {"linux", "windows"}),
    ("Dear ImGui 1.92.9b", "user-interface library, built into tessary-gui",
     TOP / "third_party/imgui/LICENSE.txt", "Expat", {"linux", "windows"}),
    ("DejaVu fonts", "DejaVu Sans Mono, its oblique and DejaVu Sans, embedded in tessary-gui",
     debian_copyright("fonts-dejavu-core"), "bitstream-vera", {"linux", "windows"}),
    ("base16 Ocean colour scheme", "the colours of the theme base16-ocean.dark",
     TOP / "src/highlight/themes/LICENSE", "Expat", {"linux", "windows"}),
    ("GLFW 3.3", "window and input library: linked by tessary-gui (Linux), built into it (Windows)",
     debian_copyright("libglfw3"), "Zlib", {"linux", "windows"}),
    ("FreeType", "font rasteriser: linked by tessary-gui (Linux), built into it (Windows)",
     debian_copyright("libfreetype6"), "FTL or GPL-2+", {"linux", "windows"}),
    ("zlib", "compression library: linked (Linux), built into both programs (Windows)",
     debian_copyright("zlib1g"), "Zlib", {"linux", "windows"}),
    ("fontconfig", "font lookup for the glyphs the embedded fonts lack, linked by tessary-gui (Linux)",
     debian_copyright("libfontconfig1"), "HPND-sell-variant", {"linux"}),
    ("ICU 72", "Unicode library, linked by both programs (on Windows the system's own icu.dll is used)",
     debian_copyright("libicu72"), "ICU", {"linux"}),
    ("mingw-w64 runtime", "the C runtime start-up and POSIX threads built into both Windows programs",
     debian_copyright("mingw-w64-common"), "ZPL-2.1 and Expat", {"windows"}),
    ("GCC runtime libraries", "libstdc++ and libgcc, built into both Windows programs "
     "(GCC Runtime Library Exception)", debian_copyright("gcc-mingw-w64-base"), "GPL-3+ with GCC-exception-3.1",
     {"windows"}),
]


def embedded_grammars():
    out = subprocess.run(
        ["node", str(TOP / "tools/package/embedded_grammars.mjs"), str(TM_GRAMMARS),
         str(TOP / "src/highlight/grammars"), str(TOP / "src/highlight/grammar_set.cpp")],
        check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def grammar_notice_blocks():
    """The licence texts in the grammar package's NOTICE, by grammar file name."""
    text = (TM_GRAMMARS / "NOTICE").read_text(encoding="utf-8")
    blocks = {}
    for block in text.split("=" * 20)[1:]:
        block = block.lstrip("=").strip("\n")
        head, _, body = block.partition("\n" + "-" * 20)
        fields = {}
        for line in head.splitlines():
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
        body = body.lstrip("-").strip("\n")
        for name in fields.get("Files", "").split(","):
            if name.strip():
                blocks[name.strip()] = (fields.get("SPDX", ""), fields.get("License", ""), body)
    return blocks


def read(path):
    if not path.is_file():
        sys.exit(f"notices: {path} is missing (install its package: scripts/setup does)")
    return path.read_text(encoding="utf-8", errors="replace").rstrip() + "\n"


def grammar_section(grammars):
    blocks = grammar_notice_blocks()
    parts = [f"{RULE}\nTextMate grammars: {len(grammars)} grammars embedded in both programs\n{RULE}\n",
             "Most come from the tm-grammars package (licence below), which collects them\n"
             "from their own projects; each is listed with its source and licence as the\n"
             "package states them. Grammars marked \"tessary\" are this project's own.\n\n"]
    parts.append("tm-grammars package:\n\n" + read(TM_GRAMMARS / "LICENSE") + "\n")
    texts = {}  # licence text -> grammars under it, so a shared text is printed once
    for g in grammars:
        line = f"- {g['name']} ({g['scope']}, {g['file']})"
        if g["own"]:
            parts.append(line + ": tessary\n")
            continue
        spdx, url, body = blocks.get(g["file"], (g["license"] or "", g["license_url"] or "", ""))
        parts.append(f"{line}\n    source: {g['source']}\n    licence: "
                     f"{spdx or 'none stated by the package'}{f' ({url})' if url else ''}\n")
        if body:
            texts.setdefault(body, []).append(g["file"])
    for body, files in texts.items():
        parts.append(f"\n{'-' * 78}\nLicence of {', '.join(files)}:\n\n{body.rstrip()}\n")
    return "".join(parts)


def notices(platform, grammars):
    parts = ["tessary: third-party notices\n\n"
             "The programs tessary and tessary-gui contain or link the works below. Each\n"
             "is listed with its licence as its authors give it.\n\n"]
    for name, what, path, _short, platforms in WORKS:
        if platform in platforms:
            parts.append(f"{RULE}\n{name}: {what}\n{RULE}\n\n{read(path)}\n")
    parts.append(grammar_section(grammars))
    return "".join(parts)


def copyright_file(grammars):
    """Debian's machine-readable copyright format (DEP-5)."""
    def indent(text):
        return "\n".join(" " + line if line.strip() else " ." for line in text.rstrip().splitlines())

    licences = sorted({g["license"] for g in grammars if g["license"]})
    out = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
           "Upstream-Name: tessary\n"
           "Comment: Besides the vendored sources below, the programs embed the DejaVu\n"
           " fonts (from Debian's fonts-dejavu-core and fonts-dejavu-extra; licence in\n"
           " /usr/share/doc/fonts-dejavu-core/copyright) and "
           f"{len(grammars)} TextMate grammars\n"
           " (most from the tm-grammars package, under "
           f"{', '.join(licences)}).\n"
           " The libraries they link (GLFW, FreeType, fontconfig, zlib, ICU) are separate packages\n"
           " with their own copyright files. /usr/share/doc/tessary/THIRD-PARTY-NOTICES.txt\n"
           " has every licence text in full, with each grammar's source and licence.\n\n"
           "Files: *\nCopyright: the tessary developers\nLicense: tessary\n"
           " tessary is distributed under the terms its publisher gives with the release.\n\n"]
    embedded = [("third_party/oniguruma/*", "K.Kosako and the Oniguruma contributors",
                 TOP / "third_party/oniguruma/COPYING", "BSD-2-clause"),
                ("third_party/imgui/*", "Omar Cornut and the Dear ImGui contributors",
                 TOP / "third_party/imgui/LICENSE.txt", "Expat"),
                ("src/highlight/themes/*", "Chris Kempson (the base16 Ocean colour scheme)",
                 TOP / "src/highlight/themes/LICENSE", "Expat")]
    seen = set()
    for files, who, path, short in embedded:
        out.append(f"Files: {files}\nCopyright: {who}\nLicense: {short}\n")
        if short not in seen:
            out.append(f"{indent(read(path))}\n")
            seen.add(short)
        out.append("\n")
    return "".join(out).rstrip("\n") + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--notices", required=True)
    parser.add_argument("--copyright")
    args = parser.parse_args()
    grammars = embedded_grammars()
    Path(args.notices).write_text(notices(args.platform, grammars), encoding="utf-8")
    if args.copyright:
        Path(args.copyright).write_text(copyright_file(grammars), encoding="utf-8")


if __name__ == "__main__":
    os.chdir(TOP)
    main()
