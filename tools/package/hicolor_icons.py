#!/usr/bin/env python3
"""Writes the desktop program's icon into a freedesktop icon theme folder, in
the hicolor sizes, each drawn from the shapes at its size by the same icon
program the Windows resources use:

    hicolor_icons.py ICONS_DIR NAME    (writes ICONS_DIR/hicolor/SxS/apps/NAME.png)
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "windows"))
import make_icon  # noqa: E402

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: hicolor_icons.py ICONS_DIR NAME")
    for size in SIZES:
        folder = Path(sys.argv[1]) / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{sys.argv[2]}.png").write_bytes(make_icon.png(size, make_icon.draw(size)))


if __name__ == "__main__":
    main()
