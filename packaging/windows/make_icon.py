#!/usr/bin/env python3
"""Draws quorvelt's icon, a floppy disk with a label and three bytes on it,
and writes it as quorvelt.ico: 16x16 and 32x32 for lists and title bars,
48x48 for Explorer's large icons, 256x256 for its extra large ones and
high-DPI screens, each 32 bits with alpha; the 256x256 image as a PNG, as
Windows keeps it (a bitmap of that size would be 256 KB of flat colours):

    python3 packaging/windows/make_icon.py [OUTPUT]

The .ico is committed beside this script, so that the build needs no
Python; .ci/check_windows.sh checks that the two still agree."""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
PNG_FROM = 256                 # images this large are PNG, smaller ones bitmaps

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
    # The cut corner at the top right, as a 3.5" disk has it, with the
    # disk's edge along the cut.
    cut, edge = int(3 * s), max(1, int(s))
    for i in range(cut):
        row = pixels[int(2 * s) + i]
        for j in range(cut - i):
            row[size - 1 - int(2 * s) - j] = None
        for j in range(cut - i, cut - i + edge):
            row[size - 1 - int(2 * s) - j] = EDGE + (255,)
    box(9, 3, 23, 11, SHUTTER)       # the shutter
    box(18, 4, 21, 10, BODY)         # its window
    box(6, 15, 26, 29, LABEL)        # the label
    for k, colour in enumerate(BYTES):  # the three bytes written
        box(8 + 6 * k, 19, 12 + 6 * k, 25, colour)
    return pixels


def png(size):
    """One icon image as a PNG: 8-bit RGBA, each row unfiltered."""
    rows = b"".join(b"\0" + b"".join(bytes(p) if p else b"\0\0\0\0" for p in row)
                    for row in draw(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def pixels_of(data):
    """What an icon image shows, however it is compressed: a bitmap as it
    is, a PNG as its header and its rows (zlib of another version may pack
    the same rows into other bytes)."""
    if not data.startswith(b"\x89PNG"):
        return data
    at, header, packed = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            header = data[at + 8:at + 8 + length]
        elif kind == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    return header + zlib.decompress(packed)


def image(size):
    """One icon image: a PNG from PNG_FROM on; below, a BITMAPINFOHEADER,
    the colours bottom row first, the AND mask (1 where transparent)."""
    if size >= PNG_FROM:
        return png(size)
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


def icon(sizes=SIZES):
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        # A width and height of 256 are written as 0.
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "quorvelt.ico"
    with open(target, "wb") as f:
        f.write(icon())
