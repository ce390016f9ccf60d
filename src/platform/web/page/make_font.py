#!/usr/bin/env python3
"""Makes font.js, the page's screen font: the 256 glyphs of code page 437 in
8x16 cells, and the Unicode character each byte shows.

The glyphs come from the VGA console fonts of Debian's console-setup-linux,
both made from u_vga16.bdf by Dmitry Bolkhovityanov, under an MIT-style
licence, quoted in font.js: Uni2-VGA16, and FullGreek-VGA16 for the
characters that Uni2-VGA16 draws with another one's glyph (the double and
mixed box-drawing lines, which it draws single, and the triangles 1Eh and
1Fh, which it draws as the arrows of 18h and 19h).  Neither has the
control glyphs and a few block elements of code page 437: the blocks are
drawn here from their definition, the controls from the pictures below.

    python3 make_font.py [folder of the console fonts] > font.js

(the folder is /usr/share/consolefonts where console-setup-linux is
installed, or that folder taken out of the package with dpkg-deb -x).
"""
import base64
import gzip
import struct
import sys

CONTROLS = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def unicode_of(byte):
    if byte < 0x20:
        return CONTROLS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


def load_psf(path):
    """The glyph of each character that the PSF font (version 1) has."""
    data = gzip.open(path).read()
    assert data[:2] == b"\x36\x04" and data[3] == 16, "an 8x16 PSF1 font"
    count = 512 if data[2] & 1 else 256
    glyphs = [data[4 + i * 16:4 + (i + 1) * 16] for i in range(count)]
    entries = data[4 + count * 16:]
    table, index, sequence = {}, 0, False
    for (code,) in struct.iter_unpack("<H", entries):
        if code == 0xFFFF:
            index, sequence = index + 1, False
        elif code == 0xFFFE:
            sequence = True
        elif not sequence:
            table.setdefault(chr(code), glyphs[index])
    return table


def rows(*lines):
    """A glyph from 16 lines of 8 characters, '#' for a lit pixel."""
    assert len(lines) == 16
    return bytes(int(line.replace("#", "1").replace(".", "0"), 2) for line in lines)


def picture(text):
    lines = text.split()
    return rows(*(["........"] * ((16 - len(lines)) // 2) + lines +
                  ["........"] * (16 - len(lines) - (16 - len(lines)) // 2)))


DRAWN = {
    "▄": bytes([0] * 8 + [0xFF] * 8),
    "▀": bytes([0xFF] * 8 + [0] * 8),
    "▌": bytes([0xF0] * 16),
    "▐": bytes([0x0F] * 16),
    "▓": bytes([0xDD, 0x77] * 8),
    "☺": picture(".######. #......# #.#..#.# #......# #.####.# #..##..# #......# .######."),
    "☻": picture(".######. ######## ##.##.## ######## ##....## ###..### ######## .######."),
    "♥": picture(".##.##.. ####### ####### ####### .#####.. ..###... ...#....".replace("####### ", "#######. ")),
    "♣": picture("...##... ..####.. ..####.. ###..### ###..### ###..### ...##... ..####.."),
    "♠": picture("...##... ..####.. .######. ######## ######## .######. ...##... ..####.."),
    "•": picture("...##... ..####.. ..####.. ...##..."),
    "◘": rows(*(["########"] * 5 + ["###..###", "##....##", "##....##", "###..###"] + ["########"] * 7)),
    "○": picture("..####.. .##..##. .#....#. .#....#. .##..##. ..####.."),
    "◙": rows(*(["########"] * 4 + ["##....##", "#..##..#", "#.####.#", "#.####.#", "#..##..#", "##....##"] + ["########"] * 6)),
    "♂": picture("...####. .....##. ....#.#. ..####.. .##..##. .##..##. .##..##. ..####.."),
    "♀": picture("..####.. .##..##. .##..##. .##..##. ..####.. ...##... .######. ...##... ...##..."),
    "♪": picture("..###### ..##..## ..###### ..##.... ..##.... ..##.... .###.... ####.... .##....."),
    "♫": picture(".####### .##...## .####### .##...## .##...## .##...## .##..### ###.#### ###..##. ##......"),
    "☼": picture("...##... ##.##.## ..####.. ###..### ..####.. ##.##.## ...##..."),
    "►": picture("#....... ###..... #####... #######. #####... ###..... #......."),
    "◄": picture("......#. ....###. ..#####. #######. ..#####. ....###. ......#."),
    "↕": picture("...##... ..####.. .######. ...##... ...##... ...##... .######. ..####.. ...##..."),
    "‼": picture(".##..##. .##..##. .##..##. .##..##. .##..##. .##..##. ........ .##..##. .##..##."),
    "¶": picture(".####### ##.##.## ##.##.## ##.##.## .####.## ...##.## ...##.## ...##.## ...##.##"),
    "▬": picture("######## ######## ######## ########"),
    "↨": picture("...##... ..####.. .######. ...##... ...##... .######. ..####.. ...##... .######."),
    "∟": picture("##...... ##...... ##...... #######."),
    "↔": picture("..#..#.. .##..##. ######## .##..##. ..#..#.."),
    "⌂": picture("...#.... ..###... .##.##.. ##...##. ##...##. ##...##. #######."),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts"
    font = load_psf(folder + "/Uni2-VGA16.psf.gz")
    fuller = load_psf(folder + "/FullGreek-VGA16.psf.gz")
    table = []
    for byte in range(256):
        c = unicode_of(byte)
        glyph = bytes(16) if byte == 0 else DRAWN.get(c, font.get(c))
        if glyph is None:
            sys.exit("make_font.py: no glyph for %02Xh (U+%04X)" % (byte, ord(c)))
        table.append(glyph)
    # A glyph that serves several characters stands in for all but one of
    # them: each takes the fuller font's glyph where that one is its own.
    for byte in range(1, 256):
        c = unicode_of(byte)
        if any(table[byte]) and table.count(table[byte]) > 1 and c not in DRAWN:
            table[byte] = fuller.get(c, table[byte])
    glyphs = b"".join(table)
    codes = ",".join(str(ord(unicode_of(b)) if b else 0x20) for b in range(256))
    print("""// The screen's font: code page 437 in 8x16 cells, a byte per row of a
// glyph, most significant bit leftmost; made by make_font.py.  The glyphs
// are those of Debian's console fonts Uni2-VGA16 and FullGreek-VGA16
// (console-setup), from u_vga16.bdf, with the control glyphs and a few
// block elements drawn by this project:
//
//   Copyright (c) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.
//
//   Permission is hereby granted, free of charge, to any person obtaining a
//   copy of this software and associated documentation files (the
//   "Software"), to deal in the Software without restriction, including
//   without limitation the rights to use, copy, modify, merge, publish,
//   distribute, sublicense, and/or sell copies of the Software, and to
//   permit persons to whom the Software is furnished to do so, subject to
//   the following conditions:
//
//   The above copyright notice and this permission notice shall be included
//   in all copies or substantial portions of the Software.
//
//   THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS
//   OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
//   MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.
//   IN NO EVENT SHALL THE XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES
//   OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE,
//   ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR
//   OTHER DEALINGS IN THE SOFTWARE.
//
//   Except as contained in this notice, the name of Dmitry Bolkhovityanov
//   shall not be used in advertising or otherwise to promote the sale, use
//   or other dealings in this Software without prior written authorization
//   from the Dmitry Bolkhovityanov.
'use strict';
const screenFont = {
  width: 8,
  height: 16,
  glyphs: Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0)),
  // The character each byte shows, for the screen's text (00h: a blank).
  unicode: [%s],
};""" % (base64.b64encode(bytes(glyphs)).decode(), codes))


main()
