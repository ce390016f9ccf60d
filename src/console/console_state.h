// The state of the console for the whole run.
#pragma once

#include <cstdint>

namespace quorvelt {

// 1-based.  column runs to columns + 1: the last cell of the row has been
// written and the next printable character goes to column 1 of the next row
// (the pending wrap).
struct CursorPos {
  std::uint8_t row = 1;
  std::uint8_t column = 1;
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

struct ConsoleState {
  bool stdout_redirected = false;
  bool stdin_redirected = false;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t window_top = 1;
  std::uint8_t window_bottom = 24;
  CursorPos cursor;
  std::uint8_t stream_column = 1;
  bool scroll_pending = false;
  bool screen_used = false;
  bool input_active = false;
  bool echo_to_screen = false;
  bool key_line_shown = false;
};

}  // namespace quorvelt
