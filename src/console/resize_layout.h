// Where the line being typed is drawn again once the screen has taken a
// new size, without any I/O: the prompt's row, found from where the host's
// cursor stands now and from what became of the rows, the window's scroll
// for a line that would end below it, and the rows to clear and draw.
//
// Rows and columns count from the window's top left, 0-based; a window
// offset is row * width + column.
#pragma once

#include <optional>

#include "platform/screen.h"

namespace quorvelt {

struct WindowPos {
  long row = 0;
  long column = 0;
};

// The line on the window before the new size.
struct LineLayout {
  long width = 80;       // the window's width
  WindowPos cursor;      // the console cursor; column == width: the pending wrap
  long bottom_row = 24;  // the screen's bottom row, the function-key line's
  long prompt = 0;       // the cells of the prompt in front of the line
  long index = 0;        // the cursor's index in the line
};

// What to do, in this order: wipe the old function-key line where the
// terminal moved it, scroll the window, clear the rows from first_row to
// the window's end, and draw the prompt and the line there with the line's
// first cell at origin; the console cursor goes to cursor.
struct ResizeLayout {
  std::optional<long> key_line_row;  // where the old bottom row stands now
  long scrolls = 0;                  // the window up by this many rows
  long first_row = 0;
  long origin = 0;  // window offset of the line's first cell
  long cursor = 0;  // window offset of the cursor
  friend bool operator==(const ResizeLayout&, const ResizeLayout&) = default;
};

// The prompt's row is found from the host's cursor (on the new window):
//   - kStayed: moved by as many rows as the cursor's row moved;
//   - kRewrapped: above the cursor by as many rows as the rows from the
//     prompt's to the cursor's (each of them full) take at the new width,
//     and the cursor's own row its cells before the cursor;
//   - kTakenBack (others wrote on the screen): the cursor's row, or the next
//     one when the cursor is not at its start;
//   - kLost: a new row at the window's end.
// The window scrolls as far as the cursor would stand below it; a cursor
// above the window's top is shown on the window's top row.
ResizeLayout resize_layout(ScreenChange change, const LineLayout& old, WindowPos host, long width,
                           long rows);

}  // namespace quorvelt
