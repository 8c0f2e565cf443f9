#!/usr/bin/env python3
"""Draws the application icon and writes it as PNG and as a multi-size .ico,
and, when asked, as a C++ source with its pixels for the desktop window.

    make_icon.py OUT.png OUT.ico [OUT.cpp]

The icon: a rounded square with a blue-to-violet gradient and a white code
glyph, two angle brackets around a yellow slash. Every size is drawn from
the shapes themselves (no scaling of a bitmap), with edges smoothed by the
distance to each shape. Only the standard library: PNG and BMP are encoded
here, zlib compresses.
"""
import math
import struct
import sys
import zlib

PNG_SIZE = 128
# The order of the images in the .ico: the small ones as bitmaps (what the
# shell reads for lists and title bars), the large ones as PNG.
ICO_SIZES = [16, 32, 48, 256, 128]
PNG_IN_ICO = {128, 256}
# The window's icons: small for the title bar, large for the task bar and
# Alt+Tab; the system picks the nearest size.
WINDOW_SIZES = [16, 32, 48, 128]

BLUE = (37, 99, 235)
VIOLET = (139, 92, 246)
WHITE = (255, 255, 255)
YELLOW = (250, 204, 21)

# Shapes on the unit square, y downwards.
SQUARE_HALF = 0.46
SQUARE_RADIUS = 0.2
STROKE = 0.05  # half the width of the glyph's strokes
LEFT_BRACKET = [(0.37, 0.32), (0.21, 0.5), (0.37, 0.68)]
RIGHT_BRACKET = [(0.63, 0.32), (0.79, 0.5), (0.63, 0.68)]
SLASH = [(0.565, 0.29), (0.435, 0.71)]


def rounded_square_distance(x, y):
    qx = abs(x - 0.5) - (SQUARE_HALF - SQUARE_RADIUS)
    qy = abs(y - 0.5) - (SQUARE_HALF - SQUARE_RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - SQUARE_RADIUS


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def stroke_distance(x, y, points):
    return min(segment_distance(x, y, points[i], points[i + 1]) for i in range(len(points) - 1)) - STROKE


def coverage(distance, pixel):
    """How much of a pixel a shape covers, from the distance to its edge."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def over(dst, color, alpha):
    """Paints an opaque colour with `alpha` over a premultiplied RGBA pixel."""
    r, g, b, a = dst
    keep = 1.0 - alpha
    return (color[0] * alpha + r * keep, color[1] * alpha + g * keep, color[2] * alpha + b * keep, alpha + a * keep)


def draw(size):
    """Returns rows of straight (not premultiplied) RGBA bytes."""
    pixel = 1.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            x = (px + 0.5) * pixel
            y = (py + 0.5) * pixel
            rgba = (0.0, 0.0, 0.0, 0.0)
            square = coverage(rounded_square_distance(x, y), pixel)
            if square > 0.0:
                t = min(max((x + y - 0.04) / 1.92, 0.0), 1.0)
                gradient = tuple(BLUE[i] + (VIOLET[i] - BLUE[i]) * t for i in range(3))
                rgba = over(rgba, gradient, square)
                brackets = max(coverage(stroke_distance(x, y, LEFT_BRACKET), pixel),
                               coverage(stroke_distance(x, y, RIGHT_BRACKET), pixel))
                rgba = over(rgba, WHITE, brackets * square)
                rgba = over(rgba, YELLOW, coverage(stroke_distance(x, y, SLASH), pixel) * square)
            r, g, b, a = rgba
            if a > 0.0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def bmp(size, rows):
    """The DIB of an .ico entry: 32-bit BGRA bottom-up, then the 1-bit mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: (size, data) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def window_icon_source(drawn):
    """The sizes in WINDOW_SIZES as straight RGBA arrays (gui/window_icon.hpp)."""
    out = ["// Drawn by tools/windows/make_icon.py; do not edit.", '#include "gui/shell/window_icon.hpp"', "",
           "namespace gui {", "namespace {"]
    for size in WINDOW_SIZES:
        data = b"".join(drawn[size])
        out.append(f"const std::uint8_t PIXELS_{size}[{len(data)}] = {{")
        for at in range(0, len(data), 32):
            out.append(",".join(str(b) for b in data[at:at + 32]) + ",")
        out.append("};")
    out += ["}  // namespace", "", "std::span<const IconImage> window_icon_images() {",
            "  static const IconImage images[] = {" +
            ", ".join(f"{{{size}, PIXELS_{size}}}" for size in WINDOW_SIZES) + "};",
            "  return images;", "}", "", "}  // namespace gui", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: make_icon.py OUT.png OUT.ico [OUT.cpp]")
    drawn = {size: draw(size) for size in set(ICO_SIZES) | {PNG_SIZE} | set(WINDOW_SIZES)}
    encoded = {size: png(size, rows) for size, rows in drawn.items()}
    with open(sys.argv[1], "wb") as f:
        f.write(encoded[PNG_SIZE])
    images = [(size, encoded[size] if size in PNG_IN_ICO else bmp(size, drawn[size])) for size in ICO_SIZES]
    with open(sys.argv[2], "wb") as f:
        f.write(ico(images))
    if len(sys.argv) == 4:
        with open(sys.argv[3], "w", encoding="utf-8") as f:
            f.write(window_icon_source(drawn))


if __name__ == "__main__":
    main()
