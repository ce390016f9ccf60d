// The cursor of the console device's own output, the one rule for every
// machine: CR, LF and BEL act, every other byte shows its glyph at the
// cursor, which moves on.  Filling a row's last cell leaves a pending wrap:
// the next printable byte goes to the start of the next row.  A line feed
// on the text window's last row scrolls the window (only it: the bottom
// row outside it stays, as a terminal with a scrolling region over the
// window does); on the bottom row outside the window it does nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/screen.h"

namespace quorvelt {

struct DirectCursor {
  CellPos at;
  bool wrap_pending = false;  // the row's last cell was filled
  friend bool operator==(const DirectCursor&, const DirectCursor&) = default;
};

// What one byte does, in this order: the window (rows 0 to its last) scrolls
// up one row, the byte's glyph goes to the cell, the machine beeps.
struct DirectStep {
  DirectCursor cursor;  // the cursor after the byte
  bool scroll = false;
  std::optional<CellPos> cell;  // where the glyph goes, for a printable byte
  bool beep = false;
  friend bool operator==(const DirectStep&, const DirectStep&) = default;
};

DirectStep direct_output_step(std::uint8_t byte, ScreenGeometry geometry, DirectCursor cursor);

}  // namespace quorvelt
