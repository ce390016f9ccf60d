// The 80x25 screen on a canvas, drawn cell by cell with the page's own font
// (font.js), and as 25 rows of text for reading; and the rule of its size
// on the page.
'use strict';

// The size of the screen on the page, in CSS pixels per font pixel, for a
// room of width x height CSS pixels at ratio device pixels per CSS pixel,
// made zoom times larger by the user (a larger screen than the room
// scrolls sideways: only the room's width bounds it then).  Where the
// room holds at least one CSS pixel per font pixel, the scale goes down to
// a whole number of device pixels per font pixel, so that every stroke is
// as wide as every other; below that (a phone), or where the whole number
// would leave less than one CSS pixel, the screen fills the room, smoothly
// scaled.
function screenScale(room, ratio, zoom = 1) {
  const across = room.width / 640;
  const fit = (zoom > 1 ? across : Math.min(across, room.height / 400)) * zoom;
  const whole = Math.floor(fit * ratio + 1e-9);
  if (fit >= 1 && whole / ratio >= 1) return { scale: whole / ratio, smooth: false };
  return { scale: Math.max(fit, 0.1), smooth: true };
}

// The character each byte shows, as a string.
const kGlyphText = Array.from(screenFont.unicode, (c) => String.fromCodePoint(c));

// Cursor shapes as the program gives them.
const kShape = { startUp: 0, hidden: 1, overwrite: 2, insert: 3 };

class Screen {
  constructor(canvas, textElement) {
    this.canvas = canvas;
    this.text = textElement;
    this.context = canvas.getContext('2d', { alpha: false });
    this.columns = 80;
    this.rows = 25;
    canvas.width = this.columns * screenFont.width;
    canvas.height = this.rows * screenFont.height;
    this.image = this.context.createImageData(canvas.width, canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.cells = new Uint8Array(this.columns * this.rows).fill(0x20);
    this.cursor = { row: 0, column: 0, shape: kShape.hidden };
    this.overlay = null;   // { at, bytes }: text being composed, drawn over the cells
    this.germanFrom = this.rows;  // the first row of the services' German texts
    this.drawn = new Int16Array(this.columns * this.rows).fill(-1);  // what each cell shows
    this.draw();
  }

  // cells: code page 437 bytes, row by row; shape: kShape.
  show(cells, row, column, shape) {
    this.cells = cells;
    this.cursor = { row, column, shape };
    this.draw();
  }

  // Text being composed, shown from the cell at until it is committed (null:
  // none).
  compose(overlay) {
    this.overlay = overlay;
    this.draw();
  }

  rowText(row) {
    let line = '';
    for (let c = 0; c < this.columns; c++) line += kGlyphText[this.cells[row * this.columns + c]];
    return line;
  }

  // The glyph each cell shows now: its byte, with the cursor's rows (256 +
  // byte for the underline, 512 + byte for the lower half) or the
  // composition's underline (768 + byte) on it.
  look(index) {
    const { row, column, shape } = this.cursor;
    const overlay = this.overlay;
    if (overlay && index >= overlay.at && index < overlay.at + overlay.bytes.length)
      return 768 + overlay.bytes[index - overlay.at];
    const byte = this.cells[index];
    if (shape !== kShape.hidden && column < this.columns && index === row * this.columns + column)
      return (shape === kShape.insert ? 512 : 256) + byte;
    return byte;
  }

  // Draws the cells whose look changed since the last draw, and puts only
  // the rows that hold them on the canvas.
  draw() {
    const { width, height, glyphs } = screenFont;
    const pixels = this.pixels;
    const stride = this.canvas.width;
    const on = 0xffaaaaaa;   // light grey (ABGR as the bytes lie)
    const off = 0xff000000;  // black
    let first = this.rows, last = -1;
    for (let index = 0; index < this.columns * this.rows; index++) {
      const look = this.look(index);
      if (look === this.drawn[index]) continue;
      this.drawn[index] = look;
      const row = Math.floor(index / this.columns), column = index % this.columns;
      const glyph = (look & 0xff) * height;
      const marked = look >> 8;  // 1 underline, 2 lower half, 3 composition
      const from = marked === 2 ? height / 2 : marked === 1 ? height - 2 : marked === 3 ? height - 1 : height;
      let at = row * height * stride + column * width;
      for (let y = 0; y < height; y++, at += stride) {
        if (y >= from) { pixels.fill(on, at, at + width); continue; }
        const bits = glyphs[glyph + y];
        for (let x = 0; x < width; x++) pixels[at + x] = bits & (0x80 >> x) ? on : off;
      }
      if (row < first) first = row;
      last = row;
    }
    if (last >= 0)
      this.context.putImageData(this.image, 0, 0, 0, first * height, stride, (last - first + 1) * height);
    this.writeText();
  }

  // The rows as text, the services' German ones (from germanFrom on) marked
  // as German.
  writeText() {
    const lines = [];
    for (let r = 0; r < this.rows; r++) lines.push(this.rowText(r).replace(/\s+$/, ''));
    this.lines = lines;
    const english = lines.slice(0, this.germanFrom).join('\n');
    const german = lines.slice(this.germanFrom).join('\n');
    if (this.germanFrom >= this.rows) {
      this.text.textContent = english;
    } else {
      const span = document.createElement('span');
      span.lang = 'de';
      span.textContent = german;
      this.text.replaceChildren(english + (english === '' && this.germanFrom === 0 ? '' : '\n'), span);
    }
    const { row, column, shape } = this.cursor;
    this.text.dataset.cursor = `${row},${column}`;
    this.text.dataset.shape = String(shape);
  }
}
