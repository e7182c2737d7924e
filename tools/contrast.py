#!/usr/bin/env python3
"""WCAG contrast of what a screenshot shows in a box: the most common colour in the box is taken as
the ground, the colour that stands out most from it as the ink.

    tools/contrast.py shot.png X Y W H [LABEL] [X Y W H [LABEL] ...]

Boxes are in the PNG's pixels. Reads 8-bit RGB and RGBA PNGs without outside modules.
"""

import struct
import sys
import zlib
from collections import Counter


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width, height, kind = 8, [], 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        tag = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA, not interlaced")
        elif tag == b"IDAT":
            idat.append(body)
        pos += 12 + length
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        filt, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def luminance(rgb):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def main(argv):
    if len(argv) < 6:
        raise SystemExit(__doc__)
    width, height, channels, rows = read_png(argv[1])
    args = argv[2:]
    while args:
        x, y, w, h = (int(v) for v in args[:4])
        args = args[4:]
        label = ""
        if args and not args[0].lstrip("-").isdigit():
            label, args = args[0], args[1:]
        counts = Counter()
        for yy in range(max(0, y), min(height, y + h)):
            row = rows[yy]
            for xx in range(max(0, x), min(width, x + w)):
                counts[row[xx * channels : xx * channels + 3]] += 1
        if not counts:
            print(f"{label or (x, y, w, h)}: empty box")
            continue
        ground = counts.most_common(1)[0][0]
        ink = max(counts, key=lambda c: contrast(c, ground))
        print(f"{label or f'{x},{y} {w}x{h}'}: ink #{ink.hex()} on #{ground.hex()} = {contrast(ink, ground):.2f}:1")


if __name__ == "__main__":
    main(sys.argv)
