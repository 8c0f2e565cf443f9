#!/usr/bin/env python3
"""Compares the icons an X window carries with the drawing they come from.

    xprop -id WINDOW -notype 32c _NET_WM_ICON | check_window_icon.py

Wine hands the icons a Windows program gives its window to X as
_NET_WM_ICON (ARGB, one image after the other). Each must equal
make_icon.py's drawing at its size; at least one must be there. Prints the
sizes found; exits 1 on any difference.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402


def images(values):
    at = 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        yield width, height, values[at + 2:at + 2 + width * height]
        at += 2 + width * height


def differences(width, pixels):
    """Pixels unlike the drawing; colour counts only where the pixel is opaque."""
    rows = make_icon.draw(width)
    wrong = 0
    for y, row in enumerate(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            v = pixels[y * width + x]
            got = ((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
            if got[3] != a or (a == 255 and got[:3] != (r, g, b)):
                wrong += 1
    return wrong


def main():
    text = sys.stdin.read()
    if "=" not in text:
        print("check_window_icon: the window has no _NET_WM_ICON", file=sys.stderr)
        return 1
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    failed = False
    found = []
    for width, height, pixels in images(values):
        if width != height or width not in make_icon.WINDOW_SIZES or len(pixels) != width * height:
            print(f"check_window_icon: an image of {width}x{height} that was never drawn", file=sys.stderr)
            failed = True
            continue
        wrong = differences(width, pixels)
        found.append(f"{width}x{height}")
        if wrong:
            print(f"check_window_icon: {width}x{height}: {wrong} pixels differ from the drawing", file=sys.stderr)
            failed = True
    if not found:
        print("check_window_icon: no icon image", file=sys.stderr)
        return 1
    print("window icons: " + ", ".join(found) + (" (differ)" if failed else " (as drawn)"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
