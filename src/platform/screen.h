// The PC's text screen as every machine shows it: its size, its cells and
// the shapes of its cursor.
#pragma once

#include <cstdint>

namespace quorvelt {

// Rows and columns are 16 bits wide: a terminal may be wider than 255
// columns, and the console's cursor needs one column more than the widest
// row for its pending wrap.  A machine holds its width at kMaxColumns.
struct ScreenGeometry {
  std::uint16_t columns = 80;
  std::uint16_t rows = 25;
  // A terminal of lines only (one that cannot place its cursor or keep a
  // window): the screen calls do nothing there.  The console writes it
  // plain lines through handle 1 and console_output, and reads the answer
  // through handle 0, where the terminal lets the user edit the line
  // itself (see read).
  bool lines_only = false;
  friend bool operator==(const ScreenGeometry&, const ScreenGeometry&) = default;
};
inline constexpr std::uint16_t kMaxColumns = 0xFFFE;

// The rows of the text window, from the top: all but the bottom row, which
// stays outside it for the function-key line; a screen of 1 or 2 rows keeps
// no bottom row, and its window is the whole screen.
inline constexpr std::uint16_t window_rows(ScreenGeometry geometry) {
  return geometry.rows >= 3 ? static_cast<std::uint16_t>(geometry.rows - 1) : geometry.rows;
}

// A screen cell, 0-based as the video services count.
struct CellPos {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

// What became of the screen's rows by the latest Key::kResized; the
// display cursor (cursor_position) is where the host's cursor stands now.
enum class ScreenChange : std::uint8_t {
  kStayed,     // each row stayed, moved up or down as the cursor's row moved
  kRewrapped,  // the host wrapped its rows anew for the new width
  kTakenBack,  // others wrote on it; the rows from the cursor's on are free
  kLost,       // nothing is known; the cursor stands on a row of its own
};

enum class CursorShape : std::uint8_t {
  kStartUp,  // whatever the display had when the run started
  kHidden,
  kUnderline,  // thin underline: overwrite mode
  kHalfBlock,  // lower half block (a block where only that exists): insert
};

}  // namespace quorvelt
