// The page's text screen: 80x25 cells of code page 437 bytes, the cursor
// and its shape, as the page draws them.  The bytes that the console writes
// through standard output and direct output act by the one rule of the
// direct-output cursor (platform/direct_cursor.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/direct_cursor.h"
#include "platform/screen.h"

namespace quorvelt {

class WebScreen {
 public:
  static constexpr ScreenGeometry kGeometry{80, 25};

  WebScreen();

  const std::uint8_t* cells() const { return cells_.data(); }
  std::uint8_t cell(CellPos pos) const { return cells_[index(pos)]; }
  CellPos cursor() const { return cursor_.at; }
  CursorShape shape() const { return shape_; }

  void set_cursor(CellPos pos);
  void set_shape(CursorShape shape) { shape_ = shape; }
  void put_cell(CellPos pos, std::uint8_t glyph) { cells_[index(pos)] = glyph; }
  void scroll_up(std::uint16_t top, std::uint16_t bottom);
  void clear_row(std::uint16_t row);
  // One byte of output at the cursor; true for BEL, which the page sounds.
  bool output(std::uint8_t byte);

 private:
  static std::size_t index(CellPos pos) {
    return std::size_t{pos.row} * kGeometry.columns + pos.column;
  }

  std::vector<std::uint8_t> cells_;
  DirectCursor cursor_;
  CursorShape shape_ = CursorShape::kStartUp;
};

}  // namespace quorvelt
