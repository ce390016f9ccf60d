/*
 * Keeps the screen as one array of cells, row after row, all blanks at the start. Output bytes are
 * judged by direct_output_step, and its answer is applied here to cells and cursor.
 */
#include "platform/web/web_screen.h"

#include <algorithm>

namespace quorvelt {

WebScreen::WebScreen() : cells_(std::size_t{kGeometry.rows} * kGeometry.columns, 0x20) {}

void WebScreen::set_cursor(CellPos pos) { cursor_ = {pos, false}; }

void WebScreen::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index({top, 0}));
  const auto last = cells_.begin() + static_cast<std::ptrdiff_t>(index({bottom, 0}));
  // With top 2 and bottom 4, rows 3 and 4 move to 2 and 3, then row 4 is blanked.
  std::copy(first + kGeometry.columns, last + kGeometry.columns, first);
  clear_row(bottom);
}

void WebScreen::clear_row(std::uint16_t row) {
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index({row, 0})), kGeometry.columns,
              0x20);
}

bool WebScreen::output(std::uint8_t byte) {
  const DirectStep step = direct_output_step(byte, kGeometry, cursor_);
  // Scrolling comes before the cell is written, or the new glyph would move or be wiped with the
  // old rows.
  if (step.scroll) scroll_up(0, static_cast<std::uint16_t>(window_rows(kGeometry) - 1));
  if (step.cell) put_cell(*step.cell, byte);
  cursor_ = step.cursor;
  return step.beep;
}

}  // namespace quorvelt
