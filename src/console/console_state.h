// The state of the console for the whole run.
#pragma once

#include <cstdint>

#include "console/console_mode.h"

namespace quorvelt {

// 1-based.  column runs to columns + 1: the last cell of the row has been
// written and the next printable character goes to column 1 of the next row
// (the pending wrap).  16 bits, so that the pending wrap of a terminal wider
// than 255 columns fits.
struct CursorPos {
  std::uint16_t row = 1;
  std::uint16_t column = 1;
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

struct ConsoleState {
  ConsoleMode mode;
  std::uint16_t columns = 80;
  std::uint16_t rows = 25;
  // The text window: rows 1 to rows - 1, the bottom row kept outside it for
  // the function-key line; on a screen of 1 or 2 rows, the whole screen.
  std::uint16_t window_top = 1;
  std::uint16_t window_bottom = 24;
  CursorPos cursor;
  std::uint16_t stream_column = 1;
  bool scroll_pending = false;
  bool screen_used = false;
  // Between Console::begin_input and end_input: a line is being typed, and
  // its echo goes to the screen.
  bool input_active = false;
  bool echo_to_screen = false;
  bool key_line_shown = false;
};

}  // namespace quorvelt
