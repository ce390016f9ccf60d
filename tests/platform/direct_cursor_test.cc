/*
 * Runs direct_output_step on one byte, a screen size and a cursor, and checks the whole DirectStep
 * it returns: the new cursor, whether to scroll, the cell written and whether to beep. The cursor
 * carries a pending wrap: a glyph in the last column sets it and stays there, and the next glyph
 * first goes to column 0 of the row below. All cases sit in one table and pass through one
 * comparison.
 */
#include "platform/direct_cursor.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvelt {
namespace {

constexpr std::uint8_t kGlyph = 'x';

// One byte from a cursor on a screen: what it does.  The window is every
// row but the bottom one; a screen of 1 or 2 rows is all window.
TEST(DirectCursor, EachByteMovesScrollsWritesOrBeeps) {
  struct Case {
    const char* what;
    ScreenGeometry screen;
    std::uint8_t byte;
    // Reads {{row, column}, pending wrap}: {{3, 79}, true} is a cursor still on column 79 whose
    // next glyph lands at {4, 0}.
    DirectCursor from;
    DirectCursor to;
    // With a scroll the row stays the same, and the cell is the one to write after scrolling: from
    // {{23, 79}, true} the glyph goes to {23, 0}.
    bool scroll;
    std::optional<CellPos> cell;
    bool beep;
  };
  // Columns come first here, though cells give the row first. Rows run from 0 to 24, so row 23
  // ends the window and row 24 is the bottom row.
  const ScreenGeometry pc{80, 25};
  // clang-format off
  const Case cases[] = {
      {"a glyph moves on", pc, kGlyph, {{0, 0}, false}, {{0, 1}, false}, false, CellPos{0, 0}, false},
      {"the last cell leaves a pending wrap", pc, kGlyph, {{3, 79}, false}, {{3, 79}, true},
       false, CellPos{3, 79}, false},
      {"the wrap goes to the next row", pc, kGlyph, {{3, 79}, true}, {{4, 1}, false}, false,
       CellPos{4, 0}, false},
      {"the wrap on the window's last row scrolls", pc, kGlyph, {{23, 79}, true},
       {{23, 1}, false}, true, CellPos{23, 0}, false},
      {"the wrap on the bottom row stays there", pc, kGlyph, {{24, 79}, true},
       {{24, 1}, false}, false, CellPos{24, 0}, false},
      {"CR goes to column 0 and ends the wrap", pc, 0x0D, {{5, 79}, true}, {{5, 0}, false},
       false, std::nullopt, false},
      {"LF keeps the column and ends the wrap", pc, 0x0A, {{5, 79}, true}, {{6, 79}, false},
       false, std::nullopt, false},
      {"LF on the window's last row scrolls", pc, 0x0A, {{23, 7}, false}, {{23, 7}, false},
       true, std::nullopt, false},
      {"LF on the bottom row does nothing", pc, 0x0A, {{24, 7}, false}, {{24, 7}, false},
       false, std::nullopt, false},
      {"BEL beeps and keeps the wrap", pc, 0x07, {{5, 79}, true}, {{5, 79}, true}, false,
       std::nullopt, true},
      {"any other control is a glyph", pc, 0x09, {{0, 0}, false}, {{0, 1}, false}, false,
       CellPos{0, 0}, false},
      {"2 rows: LF on the top row goes down", {80, 2}, 0x0A, {{0, 3}, false},
       {{1, 3}, false}, false, std::nullopt, false},
      {"2 rows: LF on the last row scrolls", {80, 2}, 0x0A, {{1, 3}, false},
       {{1, 3}, false}, true, std::nullopt, false},
      {"1 row: LF scrolls", {80, 1}, 0x0A, {{0, 3}, false}, {{0, 3}, false}, true,
       std::nullopt, false},
      {"1 row: the wrap scrolls", {80, 1}, kGlyph, {{0, 79}, true}, {{0, 1}, false}, true,
       CellPos{0, 0}, false},
      {"1 column: every glyph leaves a wrap", {1, 25}, kGlyph, {{2, 0}, true},
       {{3, 0}, true}, false, CellPos{3, 0}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const DirectStep step = direct_output_step(c.byte, c.screen, c.from);
    EXPECT_EQ(step, (DirectStep{c.to, c.scroll, c.cell, c.beep})) << c.what;
  }
}

}  // namespace
}  // namespace quorvelt
