/*
 * Works out one byte's effect without touching a screen: the cursor is copied into the step and
 * moved there.
 */
#include "platform/direct_cursor.h"

namespace quorvelt {

DirectStep direct_output_step(std::uint8_t byte, ScreenGeometry geometry, DirectCursor cursor) {
  DirectStep step{cursor, false, std::nullopt, false};
  CellPos& at = step.cursor.at;
  const auto window_last = static_cast<std::uint16_t>(window_rows(geometry) - 1);
  auto next_row = [&] {
    if (at.row == window_last) {
      step.scroll = true;
    } else if (at.row + 1 < geometry.rows) {
      ++at.row;
    }
  };
  switch (byte) {
    case 0x07: step.beep = true; return step;
    case 0x0D:
      at.column = 0;
      step.cursor.wrap_pending = false;
      return step;
    case 0x0A:
      // Dropping the pending wrap keeps a line feed after a full row from moving down twice.
      step.cursor.wrap_pending = false;
      next_row();
      return step;
    default: break;
  }
  if (step.cursor.wrap_pending) {
    at.column = 0;
    step.cursor.wrap_pending = false;
    next_row();
  }
  step.cell = at;
  if (at.column + 1 < geometry.columns) {
    ++at.column;
  } else {
    // With 80 columns, a glyph at column 79 leaves the cursor there, so nothing scrolls yet.
    step.cursor.wrap_pending = true;
  }
  return step;
}

}  // namespace quorvelt
