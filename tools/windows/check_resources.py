#!/usr/bin/env python3
"""Reads the version record and the icon back out of a Windows program and
compares them with what the build put in.

    check_resources.py PROGRAM.exe EXPECTED.ico

Uses wrestool and icotool (Debian icoutils). Prints what it found; exits 1
on any difference.
"""
import os
import struct
import subprocess
import sys
import tempfile

EXPECTED_STRINGS = {
    "FileDescription": "tessary",
    "ProductName": "tessary",
    "FileVersion": "0.1.0",
    "ProductVersion": "0.1.0",
}
EXPECTED_NUMBERS = (0, 1, 0, 0)
EXPECTED_SIZES = [16, 32, 48, 256, 128]


def resource(exe, kind):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", exe], check=True,
                          capture_output=True).stdout


def parse_block(data, pos):
    """One VS_VERSIONINFO-style block: (key, value bytes, is_text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    at = (key_end + 2 + 3) & ~3
    size = value_length * 2 if is_text else value_length
    value = data[at:at + size]
    at = (at + size + 3) & ~3
    children = []
    while at < end:
        child = parse_block(data, at)
        children.append(child)
        at = (child[4] + 3) & ~3
    return key, value, is_text, children, end


def version_record(exe):
    data = resource(exe, 16)
    key, value, _, children, _ = parse_block(data, 0)
    assert key == "VS_VERSION_INFO", key
    fixed = struct.unpack_from("<13I", value)
    assert fixed[0] == 0xFEEF04BD, "no VS_FIXEDFILEINFO"
    numbers = (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF)
    product = (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF)
    strings = {}
    for child in children:
        if child[0] != "StringFileInfo":
            continue
        for table in child[3]:
            for entry in table[3]:
                strings[entry[0]] = entry[1].decode("utf-16-le").rstrip("\0")
    return numbers, product, strings


def icon_images(ico):
    """The images of an .ico as PNG bytes, in directory order, with their sizes."""
    with tempfile.TemporaryDirectory() as out:
        listing = subprocess.run(["icotool", "-l", ico], check=True, capture_output=True, text=True).stdout
        sizes = [int(word.split("=")[1]) for line in listing.splitlines() for word in line.split()
                 if word.startswith("--width=")]
        subprocess.run(["icotool", "-x", "-o", out, ico], check=True, capture_output=True)
        images = []
        for i, size in enumerate(sizes, start=1):
            path = os.path.join(out, f"{os.path.basename(ico)[:-4]}_{i}_{size}x{size}x32.png")
            with open(path, "rb") as f:
                images.append((size, f.read()))
        return images


def main():
    exe, expected_ico = sys.argv[1], sys.argv[2]
    failures = []
    numbers, product, strings = version_record(exe)
    print(f"{os.path.basename(exe)}: file version {numbers}, product version {product}, strings {strings}")
    if numbers != EXPECTED_NUMBERS or product != EXPECTED_NUMBERS:
        failures.append("version numbers differ")
    for key, want in EXPECTED_STRINGS.items():
        if strings.get(key) != want:
            failures.append(f"{key}: {strings.get(key)!r}, expected {want!r}")

    with tempfile.TemporaryDirectory() as tmp:
        got_ico = os.path.join(tmp, "from_exe.ico")
        with open(got_ico, "wb") as f:
            f.write(subprocess.run(["wrestool", "-x", "--type=14", exe], check=True, capture_output=True).stdout)
        got = icon_images(got_ico)
        want = icon_images(expected_ico)
    print(f"{os.path.basename(exe)}: icon sizes {[size for size, _ in got]}")
    if [size for size, _ in got] != EXPECTED_SIZES:
        failures.append(f"icon sizes {[size for size, _ in got]}, expected {EXPECTED_SIZES}")
    if got != want:
        failures.append("icon images differ from the ones drawn at build time")

    for failure in failures:
        print(f"{os.path.basename(exe)}: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
