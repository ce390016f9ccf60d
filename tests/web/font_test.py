"""The page's screen font (src/platform/web/page/font.js), all 256 glyphs,
against code page 437 as Unicode maps it and as the characters' names
describe them: every byte shows its own character; the three blanks are
blank and every other glyph is distinct; each box-drawing glyph has its
lines on the sides its name gives, single or double, and they meet the
lines of the neighbouring cells; the blocks and shades fill what their
names say.

    python3 font_test.py [path of font.js]
"""
import base64
import json
import pathlib
import re
import sys
import unicodedata
import unittest

FONT_JS = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).parents[2] / "src/platform/web/page/font.js")

# The pictures that the PC shows for the bytes 01h to 1Fh and 7Fh (the
# Unicode mapping of the IBM PC's graphic characters); the codec maps them
# to the controls themselves.
PC_PICTURES = dict(zip(range(1, 0x20), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"))
PC_PICTURES[0x7F] = "⌂"


def character_of(byte):
    if byte in PC_PICTURES:
        return PC_PICTURES[byte]
    return bytes([byte]).decode("cp437")


def load_font():
    source = FONT_JS.read_text(encoding="utf-8")
    glyphs = base64.b64decode(re.search(r"atob\('([A-Za-z0-9+/=]+)'\)", source).group(1))
    unicode = json.loads(re.search(r"unicode: (\[[0-9,]+\])", source).group(1))
    width = int(re.search(r"width: (\d+)", source).group(1))
    height = int(re.search(r"height: (\d+)", source).group(1))
    return width, height, [glyphs[b * height:(b + 1) * height] for b in range(256)], unicode


WIDTH, HEIGHT, GLYPHS, UNICODE = load_font()


def lit(byte, x, y):
    return bool(GLYPHS[byte][y] & (0x80 >> x))


def edge(byte, side):
    """The pixels along one side of the cell, as a string of 0 and 1."""
    if side in ("up", "down"):
        y = 0 if side == "up" else HEIGHT - 1
        return "".join("1" if lit(byte, x, y) else "0" for x in range(WIDTH))
    x = 0 if side == "left" else WIDTH - 1
    return "".join("1" if lit(byte, x, y) else "0" for y in range(HEIGHT))


def runs(pixels):
    return len([r for r in pixels.split("0") if r])


WEIGHTS = {"LIGHT": 1, "SINGLE": 1, "DOUBLE": 2}
DIRECTIONS = {"UP": ["up"], "DOWN": ["down"], "LEFT": ["left"], "RIGHT": ["right"],
              "VERTICAL": ["up", "down"], "HORIZONTAL": ["left", "right"]}


def arms_of(name):
    """The lines that a box-drawing character's name gives it, by side:
    'BOX DRAWINGS DOWN SINGLE AND LEFT DOUBLE' is {down: 1, left: 2}; a
    weight before the first direction holds for every part without its own
    ('BOX DRAWINGS DOUBLE UP AND LEFT')."""
    words = name.removeprefix("BOX DRAWINGS ").split(" ")
    overall = WEIGHTS.get(words[0])
    if overall:
        words = words[1:]
    arms = {}
    for part in " ".join(words).split(" AND "):
        direction, *weight = part.split(" ")
        for side in DIRECTIONS[direction]:
            arms[side] = WEIGHTS[weight[0]] if weight else overall
    assert all(arms.values()), name
    return arms


BOX = {b: arms_of(unicodedata.name(character_of(b))) for b in range(256)
       if unicodedata.name(character_of(b), "").startswith("BOX DRAWINGS")}
OPPOSITE = {"up": "down", "down": "up", "left": "right", "right": "left"}


class FontTable(unittest.TestCase):
    def test_each_byte_shows_its_code_page_character(self):
        self.assertEqual(len(UNICODE), 256)
        for byte in range(256):
            want = " " if byte == 0 else character_of(byte)
            self.assertEqual(chr(UNICODE[byte]), want, "%02Xh" % byte)

    def test_blanks_are_blank_and_every_other_glyph_is_its_own(self):
        blanks = [b for b in range(256) if not any(GLYPHS[b])]
        self.assertEqual(blanks, [0x00, 0x20, 0xFF])
        seen = {}
        for byte in range(256):
            if byte in blanks:
                continue
            other = seen.setdefault(GLYPHS[byte], byte)
            self.assertEqual(other, byte, "%02Xh (%s) draws as %02Xh (%s)" % (
                byte, character_of(byte), other, character_of(other)))

    def test_box_drawing_lines_lie_on_the_sides_the_names_give(self):
        self.assertEqual(len(BOX), 40)  # B3h to DAh
        for byte, arms in BOX.items():
            for side in OPPOSITE:
                self.assertEqual(runs(edge(byte, side)), arms.get(side, 0),
                                 "%02Xh %s: the lines at its %s side" % (
                                     byte, unicodedata.name(character_of(byte)), side))

    def test_box_drawing_lines_meet_those_of_the_next_cell(self):
        # One pattern per side and weight, and the line that leaves a cell on
        # one side enters the next cell on the opposite side at the same place.
        pattern = {}
        for byte, arms in BOX.items():
            for side, weight in arms.items():
                pixels = edge(byte, side)
                key = ("vertical" if side in ("up", "down") else "horizontal", weight)
                self.assertEqual(pattern.setdefault(key, pixels), pixels,
                                 "%02Xh %s: %s side" % (byte, character_of(byte), side))

    def test_blocks_and_shades_fill_what_their_names_say(self):
        blocks = {"█": lambda x, y: True,
                  "▀": lambda x, y: y < HEIGHT // 2, "▄": lambda x, y: y >= HEIGHT // 2,
                  "▌": lambda x, y: x < WIDTH // 2, "▐": lambda x, y: x >= WIDTH // 2}
        for c, inside in blocks.items():
            byte = UNICODE.index(ord(c))
            for y in range(HEIGHT):
                for x in range(WIDTH):
                    self.assertEqual(lit(byte, x, y), inside(x, y), "%s at %d,%d" % (c, x, y))
        share = [sum(bin(r).count("1") for r in GLYPHS[UNICODE.index(ord(c))]) / (WIDTH * HEIGHT)
                 for c in "░▒▓"]
        for got, want in zip(share, (0.25, 0.5, 0.75)):
            self.assertAlmostEqual(got, want, delta=0.1)

    def test_triangles_point_where_their_names_say(self):
        def widths(c):
            byte = UNICODE.index(ord(c))
            return [bin(r).count("1") for r in GLYPHS[byte] if r]

        def heights(c):
            byte = UNICODE.index(ord(c))
            return [sum(lit(byte, x, y) for y in range(HEIGHT)) for x in range(WIDTH)
                    if any(lit(byte, x, y) for y in range(HEIGHT))]

        self.assertEqual(widths("▲"), sorted(widths("▲")))
        self.assertEqual(widths("▼"), sorted(widths("▼"), reverse=True))
        self.assertEqual(heights("►"), sorted(heights("►"), reverse=True))
        self.assertEqual(heights("◄"), sorted(heights("◄")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
