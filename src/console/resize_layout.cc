#include "console/resize_layout.h"

namespace quorvelt {
namespace {

// The row of a window offset, rounded down: a prompt that began above the
// window's top has a row below 0.
long row_of(long offset, long width) {
  return offset >= 0 ? offset / width : -((-offset + width - 1) / width);
}

}  // namespace

ResizeLayout resize_layout(ScreenChange change, const LineLayout& old, WindowPos host, long width,
                           long rows) {
  const long offset = old.cursor.row * old.width + old.cursor.column;
  const long old_prompt_row = row_of(offset - old.index - old.prompt, old.width);
  const long old_cursor_row = row_of(offset, old.width);
  const long moved = host.row - old.cursor.row;
  ResizeLayout layout;
  long row = old_prompt_row + moved;
  switch (change) {
    case ScreenChange::kStayed:
      // The function-key line went where the terminal moved the old bottom
      // row.
      layout.key_line_row = old.bottom_row + moved;
      break;
    case ScreenChange::kRewrapped: {
      // Narrower, each full row takes per_row rows, and the cursor's own
      // row as many as its cells before the cursor need.
      const long per_row = width < old.width ? (old.width + width - 1) / width : 1;
      row = host.row - (old_cursor_row - old_prompt_row) * per_row -
            (width < old.width ? (offset - old_cursor_row * old.width) / width : 0);
      break;
    }
    case ScreenChange::kTakenBack: row = host.row + (host.column == 0 ? 0 : 1); break;
    case ScreenChange::kLost:
      layout.scrolls = 1;
      row = rows - 1;
      break;
  }
  long origin = row * width + old.prompt;
  const long at = origin + old.index;
  if (at < 0) {
    origin += (-at + width - 1) / width * width;
  } else if (at / width >= rows) {
    const long up = at / width - rows + 1;
    layout.scrolls += up;
    origin -= up * width;
  }
  const long first = origin - old.prompt;
  layout.first_row = first >= 0 ? first / width : 0;
  layout.origin = origin;
  layout.cursor = origin + old.index;
  return layout;
}

}  // namespace quorvelt
