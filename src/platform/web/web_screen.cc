#include "platform/web/web_screen.h"

#include <algorithm>

namespace quorvelt {

WebScreen::WebScreen()
    : cells_(std::size_t{kGeometry.rows} * kGeometry.columns, 0x20) {}

void WebScreen::set_cursor(CellPos pos) {
  cursor_ = pos;
  wrap_pending_ = false;
}

void WebScreen::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index({top, 0}));
  const auto last = cells_.begin() + static_cast<std::ptrdiff_t>(index({bottom, 0}));
  std::copy(first + kGeometry.columns, last + kGeometry.columns, first);
  clear_row(bottom);
}

void WebScreen::clear_row(std::uint16_t row) {
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index({row, 0})),
              kGeometry.columns, 0x20);
}

void WebScreen::next_row() {
  const auto window_last = static_cast<std::uint16_t>(window_rows(kGeometry) - 1);
  if (cursor_.row == window_last) {
    scroll_up(0, window_last);
  } else if (cursor_.row + 1 < kGeometry.rows) {
    ++cursor_.row;
  }
}

bool WebScreen::output(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      return true;
    case 0x0D:
      cursor_.column = 0;
      wrap_pending_ = false;
      return false;
    case 0x0A:
      wrap_pending_ = false;
      next_row();
      return false;
    default:
      break;
  }
  if (wrap_pending_) {
    cursor_.column = 0;
    wrap_pending_ = false;
    next_row();
  }
  put_cell(cursor_, byte);
  if (cursor_.column + 1 < kGeometry.columns) {
    ++cursor_.column;
  } else {
    wrap_pending_ = true;
  }
  return false;
}

}  // namespace quorvelt
