#!/usr/bin/env python3
"""Draws quorvelt's icon, a floppy disk with a label and three bytes on it,
and writes it as quorvelt.ico (16x16 and 32x32, 32 bits with alpha):

    python3 packaging/windows/make_icon.py [OUTPUT]

The .ico is committed beside this script, so that the build needs no
Python; .ci/check_windows.sh checks that the two still agree."""
import struct
import sys

BODY = (0x3B, 0x3F, 0x5C)      # the disk's dark blue
EDGE = (0x22, 0x25, 0x38)
LABEL = (0xF2, 0xEE, 0xE0)     # the paper label
SHUTTER = (0xB8, 0xBC, 0xC8)   # the metal shutter
HUB = (0x22, 0x25, 0x38)
BYTES = ((0xC8, 0x32, 0x32), (0xE0, 0xA0, 0x20), (0x30, 0x90, 0x40))  # 00 01 02


def draw(size):
    """The pixels, top row first, as (r, g, b, a) or None for transparent."""
    s = size / 32.0
    pixels = [[None] * size for _ in range(size)]

    def box(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    pixels[y][x] = colour + (255,)

    box(2, 2, 30, 30, EDGE)
    box(3, 3, 29, 29, BODY)
    # The cut corner at the top right, as a 3.5" disk has it.
    for i in range(int(3 * s)):
        for j in range(int(3 * s) - i):
            pixels[int(2 * s) + i][size - 1 - int(2 * s) - j] = None
    box(9, 3, 23, 11, SHUTTER)       # the shutter
    box(18, 4, 21, 10, BODY)         # its window
    box(6, 15, 26, 29, LABEL)        # the label
    for k, colour in enumerate(BYTES):  # the three bytes written
        box(8 + 6 * k, 19, 12 + 6 * k, 25, colour)
    return pixels


def image(size):
    """One icon image: a BITMAPINFOHEADER, the colours bottom row first, the
    AND mask (1 where transparent)."""
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    mask = bytearray()
    row_bytes = ((size + 31) // 32) * 4
    for row in reversed(pixels):
        bits = bytearray(row_bytes)
        for x, p in enumerate(row):
            if p is None:
                colours += b"\0\0\0\0"
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b, a = p
                colours += bytes((b, g, r, a))
        mask += bits
    return header + bytes(colours) + bytes(mask)


def icon(sizes=(16, 32)):
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "quorvelt.ico"
    with open(target, "wb") as f:
        f.write(icon())
