// The 80x25 screen on a canvas, drawn cell by cell with the page's own font
// (font.js), and as 25 rows of text for reading.
'use strict';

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
    this.cells = new Uint8Array(this.columns * this.rows).fill(0x20);
    this.cursor = { row: 0, column: 0, shape: 1 };
    this.draw();
  }

  // cells: code page 437 bytes, row by row; shape: 0 the start-up shape,
  // 1 hidden, 2 underline (overwrite), 3 lower half block (insert).
  show(cells, row, column, shape) {
    this.cells = cells;
    this.cursor = { row, column, shape };
    this.draw();
  }

  rowText(row) {
    let line = '';
    for (let c = 0; c < this.columns; c++)
      line += String.fromCodePoint(screenFont.unicode[this.cells[row * this.columns + c]]);
    return line;
  }

  draw() {
    const { width, height, glyphs } = screenFont;
    const pixels = new Uint32Array(this.image.data.buffer);
    const stride = this.canvas.width;
    const on = 0xffaaaaaa;   // light grey (ABGR as the bytes lie)
    const off = 0xff000000;  // black
    for (let row = 0; row < this.rows; row++) {
      for (let column = 0; column < this.columns; column++) {
        const glyph = this.cells[row * this.columns + column] * height;
        let at = row * height * stride + column * width;
        for (let y = 0; y < height; y++, at += stride) {
          const bits = glyphs[glyph + y];
          for (let x = 0; x < width; x++) pixels[at + x] = bits & (0x80 >> x) ? on : off;
        }
      }
    }
    const { row, column, shape } = this.cursor;
    if (shape !== 1 && row < this.rows && column < this.columns) {
      const first = shape === 3 ? height / 2 : height - 2;
      let at = (row * height + first) * stride + column * width;
      for (let y = first; y < height; y++, at += stride) pixels.fill(on, at, at + width);
    }
    this.context.putImageData(this.image, 0, 0);
    const lines = [];
    for (let r = 0; r < this.rows; r++) lines.push(this.rowText(r).replace(/\s+$/, ''));
    this.text.textContent = lines.join('\n');
    this.text.dataset.cursor = `${row},${column}`;
    this.text.dataset.shape = String(shape);
  }
}
