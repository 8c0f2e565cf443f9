#!/usr/bin/env python3
"""Writes a short man page for one of the programs, made from its own help
text, so the page cannot drift from what the program prints:

    man_page.py PROGRAM_PATH NAME SUMMARY DATE > NAME.1
"""
import subprocess
import sys


def roff(text):
    """Escapes a line for roff: backslashes, and leading dots or quotes."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: man_page.py PROGRAM_PATH NAME SUMMARY DATE")
    program, name, summary, date = sys.argv[1:]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                               env={"DISPLAY": ""}).stdout
    version = subprocess.run([program, "--version"], check=True, capture_output=True, text=True,
                             env={"DISPLAY": ""}).stdout.split()[-1]
    out = [f'.TH {name.upper()} 1 "{date}" "tessary {version}" "Comandos do usuário"',
           ".SH NOME", f"{name} \\- {roff(summary)}",
           ".SH SINOPSE", f".B {name}", ".RI [ ARQUIVO_OU_PASTA ]",
           ".br", f".B {name}", ".BR \\-h | \\-\\-help | \\-V | \\-\\-version",
           ".SH DESCRIÇÃO",
           "Com uma pasta, abre-a como área de trabalho; com um arquivo, abre-o numa aba",
           "e a pasta dele vira a área de trabalho; sem argumento, a pasta atual.",
           "O texto a seguir é a ajuda do próprio programa.",
           ".PP", ".nf"]
    out += [roff(line) for line in help_text.rstrip("\n").split("\n")]
    out += [".fi", ".SH VEJA TAMBÉM",
            f".BR {'tessary-gui' if name == 'tessary' else 'tessary'} (1)", ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
