"""A PNG writer small enough to need nothing but zlib and struct: an image
of few colours (a terminal's text) as a palette, any other as RGB, each row
filtered against the row above, which suits text and flat colour best.
"""
import struct
import zlib


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def _up_filtered(rows, stride):
    out = bytearray()
    previous = bytes(stride)
    for row in rows:
        out.append(2)
        out += bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    return bytes(out)


def encode(width, height, rgb):
    """The PNG file of width x height pixels of RGB bytes."""
    stride = width * 3
    pixels = [rgb[i:i + 3] for i in range(0, len(rgb), 3)]
    colours = sorted(set(pixels))
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        rows = [bytes(index[p] for p in pixels[y * width:(y + 1) * width]) for y in range(height)]
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        extra = _chunk(b"PLTE", b"".join(colours))
        body = _up_filtered(rows, width)
    else:
        rows = [rgb[y * stride:(y + 1) * stride] for y in range(height)]
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        extra = b""
        body = _up_filtered(rows, stride)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + extra
            + _chunk(b"IDAT", zlib.compress(body, 9)) + _chunk(b"IEND", b""))
