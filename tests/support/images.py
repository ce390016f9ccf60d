"""Screenshots as the tests read them: an image of RGB bytes from xwd's
format (X) or from a PPM (grim, on Wayland), and the pixels of one kind
counted without a loop in Python (a window is a quarter of a million of
them).
"""
import struct

BRIGHT = 96


class Image:
    """A screenshot as bytes: width, height and rows of RGB."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def channel(self, index):
        return self.rgb[index::3]


def from_xwd(data):
    """A 32-bit ZPixmap XWD image (what xwd writes for a 24-bit display)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise RuntimeError("xwd: %d bits per pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    pixels = b"".join(data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
                      for y in range(height))

    def byte_of(mask):
        # The byte of each 4-byte pixel that holds the channel.
        shift = (mask & -mask).bit_length() - 1
        return shift // 8 if byte_order == 0 else 3 - shift // 8
    rgb = bytearray(width * height * 3)
    for i, mask in enumerate((red_mask, green_mask, blue_mask)):
        rgb[i::3] = pixels[byte_of(mask)::4]
    return Image(width, height, bytes(rgb))


def from_ppm(data):
    """A binary PPM (P6) of 8-bit channels, as grim writes it."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i)
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("not an 8-bit P6 image")
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, data[i + 1:i + 1 + width * height * 3])


def crop(image, x, y, width, height):
    rows = [image.rgb[((y + r) * image.width + x) * 3:((y + r) * image.width + x + width) * 3]
            for r in range(height)]
    return Image(width, height, b"".join(rows))


# Bytes mapped to 1 where the channel is bright, 0 elsewhere.
_BRIGHT = bytes(1 if v >= BRIGHT else 0 for v in range(256))
_DIM = bytes(1 if v < 80 else 0 for v in range(256))
_RED = bytes(1 if v >= 170 else 0 for v in range(256))
_BLUE = bytes(1 if v >= 128 else 0 for v in range(256))


def both(*masks):
    """The pixels where every mask is 1."""
    value = int.from_bytes(masks[0], "big")
    for m in masks[1:]:
        value &= int.from_bytes(m, "big")
    return value.to_bytes(len(masks[0]), "big")


def red_mask(image):
    """One byte per pixel: 1 where the pixel is the cursor's red."""
    return both(image.channel(0).translate(_RED), image.channel(1).translate(_DIM),
                image.channel(2).translate(_DIM))


def blue_mask(image):
    return both(image.channel(0).translate(_DIM), image.channel(1).translate(_DIM),
                image.channel(2).translate(_BLUE))


def count_red(image):
    return red_mask(image).count(1)




def count_colour(image, colour, tolerance=40):
    """How many pixels of the image are near colour."""
    tables = [bytes(1 if abs(v - c) <= tolerance else 0 for v in range(256)) for c in colour]
    return both(*(image.channel(i).translate(t) for i, t in enumerate(tables))).count(1)


def bright_mask(image):
    """One byte per pixel: 1 where the text's brightness is."""
    return image.channel(1).translate(_BRIGHT)
