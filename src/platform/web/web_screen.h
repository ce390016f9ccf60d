// The page's text screen: 80x25 cells of code page 437 bytes, the cursor
// and its shape, as the page draws them.  The bytes that the console writes
// through standard output and direct output act here as on the PC's
// screen: CR, LF and BEL act, every other byte shows its glyph.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace quorvelt {

class WebScreen {
 public:
  static constexpr ScreenGeometry kGeometry{80, 25};

  WebScreen();

  const std::uint8_t* cells() const { return cells_.data(); }
  std::uint8_t cell(CellPos pos) const { return cells_[index(pos)]; }
  CellPos cursor() const { return cursor_; }
  CursorShape shape() const { return shape_; }

  void set_cursor(CellPos pos);
  void set_shape(CursorShape shape) { shape_ = shape; }
  void put_cell(CellPos pos, std::uint8_t glyph) { cells_[index(pos)] = glyph; }
  void scroll_up(std::uint16_t top, std::uint16_t bottom);
  void clear_row(std::uint16_t row);
  // One byte of output at the cursor; true for BEL, which the page sounds.
  // LF on the text window's last row scrolls only the window; filling a
  // row's last cell leaves the wrap pending until the next glyph.
  bool output(std::uint8_t byte);

 private:
  static std::size_t index(CellPos pos) {
    return std::size_t{pos.row} * kGeometry.columns + pos.column;
  }
  void next_row();

  std::vector<std::uint8_t> cells_;
  CellPos cursor_;
  bool wrap_pending_ = false;
  CursorShape shape_ = CursorShape::kStartUp;
};

}  // namespace quorvelt
