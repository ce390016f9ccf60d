"""A terminal's screen read back from its screenshots, for the emulators
that have no other way to tell what they show.

Before the test's own output the emulator is shown a sample (sample()):
two cells of blue background, whose corners give the grid of cells (where
the first cell starts, and the cell's size in pixels), and every
character the tests read, once each.  Their pictures become the
templates; a later screenshot is cut into cells, and each cell is the
character whose picture it is nearest to.

Only the text's brightness counts (the green channel): the cursor, red
in every emulator that lets its colour be chosen, is no text, so a
thin cursor leaves its cell readable and a block cursor over a blank
shows a blank.  The cursor's cell and the count of its pixels are
found from the red (cursor()).
"""

from images import BRIGHT, blue_mask, bright_mask, red_mask  # noqa: E402

# The characters the tests read: ASCII's printable ones and the German
# letters of the reports.
CHARACTERS = ("".join(chr(c) for c in range(0x21, 0x7F)) +
              "\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df")
SAMPLE_ROW = 4
SAMPLE_WIDTH = 40  # characters to a row of the sample: any screen is wider


def sample():
    """What the emulator is shown first: the two reverse cells at (0, 0)
    and (2, 2) and the characters from SAMPLE_ROW on, the cursor hidden."""
    out = "\x1b[?25l\x1b[H\x1b[2J\x1b[48;5;21m \x1b[3;3H \x1b[m"
    for i, c in enumerate(CHARACTERS):
        row, column = SAMPLE_ROW + i // SAMPLE_WIDTH, i % SAMPLE_WIDTH
        out += "\x1b[%d;%dH%s" % (row + 1, column + 1, c)
    return out


class Reader:
    """Reads screenshots of one emulator window, once it has learnt the grid
    and the characters from a screenshot of the sample."""

    def __init__(self, shot, columns):
        ink = blue_mask(shot)
        w = shot.width
        # The first blue cell: the first blue pixel from the top left; the
        # second: the first blue pixel of the rows two cells lower.
        first = ink.find(1)
        if first < 0:
            raise RuntimeError("the sample is not shown")
        y0, x0 = divmod(first, w)
        x_end = x0
        while x_end < w and ink[y0 * w + x_end]:
            x_end += 1
        y_end = y0
        while y_end < shot.height and ink[y_end * w + x0]:
            y_end += 1
        self.cell_width, self.cell_height = x_end - x0, y_end - y0
        self.x0, self.y0 = x0, y0
        self.columns = columns
        second = ink.find(1, (y0 + 2 * self.cell_height) * w)
        if second < 0:
            raise RuntimeError("the sample's second cell is not shown")
        y2, x2 = divmod(second, w)
        # Whole pixels per cell in most emulators; the second cell says
        # where a cell's width or height is not the first's run of pixels.
        self.cell_width = (x2 - x0) / 2
        self.cell_height = (y2 - y0) / 2
        self.templates = []
        bits = self.cells(shot, SAMPLE_ROW, SAMPLE_ROW + len(CHARACTERS) // SAMPLE_WIDTH + 1,
                          SAMPLE_WIDTH)
        for i, c in enumerate(CHARACTERS):
            row, column = divmod(i, SAMPLE_WIDTH)
            mask = bits[row][column]
            if mask:
                self.templates.append((mask, c))

    def cell_box(self, row, column):
        x = self.x0 + int(round(column * self.cell_width))
        y = self.y0 + int(round(row * self.cell_height))
        x1 = self.x0 + int(round((column + 1) * self.cell_width))
        y1 = self.y0 + int(round((row + 1) * self.cell_height))
        return x, y, x1 - x, y1 - y

    def cells(self, shot, first_row, end_row, columns=None):
        """The ink of each cell, as an int of one bit per pixel."""
        ink = bright_mask(shot)
        out = []
        for row in range(first_row, end_row):
            line = []
            for column in range(columns or self.columns):
                x, y, cw, ch = self.cell_box(row, column)
                if x + cw > shot.width or y + ch > shot.height:
                    line.append(0)
                    continue
                bits = b"".join(ink[(y + r) * shot.width + x:(y + r) * shot.width + x + cw]
                                for r in range(ch))
                line.append(int.from_bytes(bits, "big"))
            out.append(line)
        return out

    def character(self, mask):
        if not mask:
            return " "
        best, found = None, "?"
        for template, c in self.templates:
            d = (mask ^ template).bit_count()
            if best is None or d < best:
                best, found = d, c
        # Nearer to the character than to a blank, by a margin.
        if best * 2 > mask.bit_count():
            return "?"
        return found

    def rows(self, shot, rows, columns=None):
        """The text of the screen: rows of columns characters (trailing
        blanks cut)."""
        return ["".join(self.character(m) for m in line).rstrip()
                for line in self.cells(shot, 0, rows, columns)]

    def cursor(self, shot, rows, columns=None):
        """(row, column, red pixels) of the cell with the most of the
        cursor's red, or None where nothing is red."""
        red = red_mask(shot)
        best = None
        for row in range(rows):
            for column in range(columns or self.columns):
                x, y, cw, ch = self.cell_box(row, column)
                if x + cw > shot.width or y + ch > shot.height:
                    continue
                n = sum(red[(y + r) * shot.width + x:(y + r) * shot.width + x + cw].count(1)
                        for r in range(ch))
                if n and (best is None or n > best[2]):
                    best = (row, column, n)
        return best
