/*
 * Feeds bytes to a WebScreen one at a time and reads back its cells and cursor. Text scrolls
 * within rows 0 to 23, while row 24 is reached only through put_cell.
 */
#include "platform/web/web_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvelt {
namespace {

std::string row_of(const WebScreen& screen, std::uint16_t row) {
  std::string text;
  for (std::uint16_t c = 0; c < 80; ++c) text += static_cast<char>(screen.cell({row, c}));
  // For a blank row the search gives npos, and npos + 1 wraps to 0: an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void print(WebScreen& screen, const std::string& text) {
  for (char c : text) screen.output(static_cast<std::uint8_t>(c));
}

TEST(WebScreen, LineEndsScrollTheWindowAndLeaveTheBottomRow) {
  WebScreen screen;
  screen.put_cell({24, 0}, 'B');
  for (int i = 0; i < 25; ++i) print(screen, "line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(row_of(screen, 0), "line 2");
  EXPECT_EQ(row_of(screen, 22), "line 24");
  EXPECT_EQ(row_of(screen, 23), "");
  EXPECT_EQ(row_of(screen, 24), "B");
  EXPECT_EQ(screen.cursor(), (CellPos{23, 0}));
}

TEST(WebScreen, AFullRowWrapsOnlyAtTheNextGlyph) {
  WebScreen screen;
  print(screen, std::string(80, 'x'));
  EXPECT_EQ(screen.cursor(), (CellPos{0, 79}));
  print(screen, "y");
  EXPECT_EQ(row_of(screen, 1), "y");
  EXPECT_EQ(screen.cursor(), (CellPos{1, 1}));
  // From column 1, 79 glyphs fill the row; the pending wrap must not move the return to row 2.
  print(screen, std::string(79, 'z') + "\r");
  EXPECT_EQ(screen.cursor(), (CellPos{1, 0}));
}

TEST(WebScreen, BelSoundsAndShowsNothing) {
  WebScreen screen;
  EXPECT_TRUE(screen.output(0x07));
  EXPECT_FALSE(screen.output(0x01));
  EXPECT_EQ(screen.cell({0, 0}), 0x01);
  EXPECT_EQ(screen.cursor(), (CellPos{0, 1}));
}

}  // namespace
}  // namespace quorvelt
