#include "console/resize_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvelt {
namespace {

// The prompt of the image's path, with its "? ".
constexpr long kPrompt = 41;

// The line as the console wraps it: the prompt from the start of its row,
// index cells of the line behind it to the cursor.
LineLayout line_at(long width, long prompt_row, long index, long prompt = kPrompt) {
  const long offset = prompt_row * width + prompt + index;
  return LineLayout{width, {offset / width, offset % width}, 24, prompt, index};
}

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Each row is what the user sees in a kind of terminal on an 80 by 25
// screen (the window's 24 rows and the function-key line) when it takes a
// new size while the path is being typed: where the terminal's cursor
// stands then, and where the prompt and the line must be drawn again.
TEST(ResizeLayout, ThePromptGoesWhereTheTerminalMovedItsRow) {
  struct Case {
    const char* what;
    ScreenChange change;
    LineLayout old;
    WindowPos host;  // the terminal's cursor after the new size
    long width;
    long rows;
    long prompt_row;  // where the prompt is drawn again
    WindowPos cursor;
    long scrolls;
    std::optional<long> key_line_row;  // the old function-key line, to wipe
  };
  const ScreenChange kept = ScreenChange::kStayed;
  const ScreenChange rewrapped = ScreenChange::kRewrapped;
  // clang-format off
  const Case cases[] = {
      {"xterm taller at the bottom: every row stays", kept, line_at(80, 10, 10), {10, 51}, 80,
       29, 10, {10, 51}, 0, 24},
      {"xterm shorter: the rows went up five with the cursor", kept, line_at(80, 20, 10),
       {15, 51}, 80, 19, 15, {15, 51}, 0, 19},
      {"xterm narrower, the cursor before the new width", kept, line_at(80, 10, 4), {10, 45},
       60, 24, 10, {10, 45}, 0, 24},
      {"xterm narrower, the cursor past the new width, held on the last column", kept,
       line_at(80, 10, 29), {10, 59}, 60, 24, 10, {11, 10}, 0, 24},
      {"xterm narrower on the window's last row: one scroll for the line's new row", kept,
       line_at(80, 23, 29), {23, 59}, 60, 24, 22, {23, 10}, 1, 24},
      {"xterm wider: the line that wrapped fits on the prompt's row", kept, line_at(60, 10, 29),
       {11, 10}, 80, 24, 10, {10, 70}, 0, 24},
      {"VTE narrower, the cursor before the new width: the row fits", rewrapped,
       line_at(80, 10, 4), {10, 45}, 60, 24, 10, {10, 45}, 0, std::nullopt},
      {"VTE narrower: long rows above rewrapped, the prompt pushed down two", rewrapped,
       line_at(80, 10, 4), {12, 45}, 60, 24, 12, {12, 45}, 0, std::nullopt},
      {"VTE narrower, the cursor past the new width: on the row's second part", rewrapped,
       line_at(80, 10, 29), {11, 10}, 60, 24, 10, {11, 10}, 0, std::nullopt},
      {"VTE half as wide, a line over two rows: each in two", rewrapped, line_at(80, 9, 100),
       {12, 21}, 40, 24, 9, {12, 21}, 0, std::nullopt},
      {"tmux narrower, the line filled the prompt's row: the cursor below it", rewrapped,
       line_at(80, 10, 39), {12, 0}, 60, 24, 10, {11, 20}, 0, std::nullopt},
      {"VTE narrower near the top: the prompt's row went above the window", rewrapped,
       line_at(80, 0, 100), {1, 21}, 40, 24, -2, {1, 21}, 0, std::nullopt},
      {"VTE wider: the run's rows are rows of their own, none joins", rewrapped,
       line_at(60, 10, 29), {11, 10}, 80, 24, 10, {10, 70}, 0, std::nullopt},
      {"back from a stop, the shell's cursor at a row's start: the prompt there",
       ScreenChange::kTakenBack, line_at(80, 10, 10), {20, 0}, 80, 24, 20, {20, 51}, 0,
       std::nullopt},
      {"back from a stop behind the shell's text: the prompt on the next row",
       ScreenChange::kTakenBack, line_at(80, 10, 10), {20, 8}, 80, 24, 21, {21, 51}, 0,
       std::nullopt},
      {"back from a stop on the window's last row: one scroll for the prompt",
       ScreenChange::kTakenBack, line_at(80, 10, 10), {23, 8}, 80, 24, 23, {23, 51}, 1,
       std::nullopt},
      {"a terminal that does not say: a new row at the window's end", ScreenChange::kLost,
       line_at(80, 10, 10), {23, 0}, 80, 24, 23, {23, 51}, 1, std::nullopt},
      {"... and a line longer than that row: one more scroll", ScreenChange::kLost,
       line_at(80, 10, 50), {23, 0}, 80, 24, 22, {23, 11}, 2, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResizeLayout got = resize_layout(c.change, c.old, c.host, c.width, c.rows);
    EXPECT_EQ(floor_div(got.origin - c.old.prompt, c.width), c.prompt_row);
    EXPECT_EQ(got.cursor / c.width, c.cursor.row);
    EXPECT_EQ(got.cursor % c.width, c.cursor.column);
    EXPECT_EQ(got.scrolls, c.scrolls);
    EXPECT_EQ(got.key_line_row, c.key_line_row);
    EXPECT_EQ(got.first_row, std::max(c.prompt_row, 0L)) << "cleared from the prompt's row";
  }
}

// A terminal that wraps its rows anew: each row of old_width cells becomes
// as many rows of the new width as its cells need (at least one), and every
// cell moves with its row's text.  Where it puts the cell at (row, column).
WindowPos rewrapped_cell(const std::vector<long>& lengths, long new_width, WindowPos cell) {
  long row = 0;
  for (long r = 0; r < cell.row; ++r)
    row += std::max(1L, (lengths[static_cast<std::size_t>(r)] + new_width - 1) / new_width);
  return {row + cell.column / new_width, cell.column % new_width};
}

// Any line on any window, after any change: the cursor on the window, the
// line from its first cell, the prompt from a row's start, the rows
// cleared from the prompt's (or the window's top), the window scrolled no
// further than the line needs.  And the prompt where the terminal put it:
// moved with the rows that stayed, moved with its text by a terminal that
// wraps its rows anew, behind what others wrote, or at the window's end,
// wherever the line's cursor then stands on the window.
TEST(ResizeLayout, AnyResizeKeepsTheLineOnTheWindowWhereTheTerminalPutIt) {
  std::mt19937 rng(2503);
  auto in = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
  const ScreenChange changes[] = {ScreenChange::kStayed, ScreenChange::kRewrapped,
                                  ScreenChange::kTakenBack, ScreenChange::kLost};
  int checked_place = 0;
  for (int i = 0; i < 20000; ++i) {
    const ScreenChange change = changes[in(0, 3)];
    const long old_width = in(1, 200);
    const long old_rows = in(1, 60);
    const long prompt = in(0, 60);
    const long index = in(0, 255);
    // The prompt's row, above the window's top too, with the cursor on the
    // window.
    const long behind = prompt + index;
    const long lowest = floor_div(-behind + old_width - 1, old_width);
    const long highest = floor_div(old_rows * old_width - 1 - behind, old_width);
    if (lowest > highest) continue;
    const long old_prompt_row = in(lowest, highest);
    const LineLayout old = line_at(old_width, old_prompt_row, index, prompt);
    const long width = in(1, 200);
    const long rows = in(1, 60);
    WindowPos host{in(0, rows - 1), in(0, width - 1)};
    std::optional<long> placed;  // the prompt's row where the terminal put it
    switch (change) {
      case ScreenChange::kStayed:
        if (width == old_width) {
          host.column = old.cursor.column;
          placed = old_prompt_row + host.row - old.cursor.row;
        }
        break;
      case ScreenChange::kRewrapped:
        if (old_prompt_row >= 0) {
          // The line's rows before the cursor's are full; the rows above
          // the prompt have any length.
          std::vector<long> lengths;
          for (long r = 0; r <= old.cursor.row; ++r)
            lengths.push_back(r >= old_prompt_row ? old_width : in(0, old_width));
          const WindowPos at = rewrapped_cell(lengths, width, old.cursor);
          const WindowPos from = rewrapped_cell(lengths, width, {old_prompt_row, 0});
          // The terminal keeps its cursor on the window; rows above go
          // into its history.
          host = {std::min(at.row, rows - 1), at.column};
          placed = host.row - (at.row - from.row);
        }
        break;
      case ScreenChange::kTakenBack: placed = host.row + (host.column == 0 ? 0 : 1); break;
      case ScreenChange::kLost: placed = rows - 1; break;
    }
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << ": change " << static_cast<int>(change) << ", " << old_width
                 << " wide, prompt row " << old_prompt_row << " of " << prompt << " cells, index "
                 << index << "; host (" << host.row << ", " << host.column << "), " << width
                 << " by " << rows);
    const ResizeLayout got = resize_layout(change, old, host, width, rows);
    ASSERT_GE(got.cursor, 0);
    ASSERT_LT(got.cursor, rows * width);
    ASSERT_EQ(got.cursor, got.origin + index);
    const long prompt_from = got.origin - prompt;
    ASSERT_EQ((prompt_from % width + width) % width, 0);
    const long prompt_row = floor_div(prompt_from, width);
    ASSERT_EQ(got.first_row, std::max(prompt_row, 0L));
    const long lost = change == ScreenChange::kLost ? 1 : 0;
    ASSERT_GE(got.scrolls, lost);
    if (got.scrolls > lost) {
      ASSERT_EQ(got.cursor / width, rows - 1);
    }
    ASSERT_EQ(got.key_line_row.has_value(), change == ScreenChange::kStayed);
    if (!placed) continue;
    const long cursor_there = *placed * width + behind;
    if (cursor_there < 0 || cursor_there >= rows * width) continue;
    ++checked_place;
    ASSERT_EQ(prompt_row, *placed);
    ASSERT_EQ(got.scrolls, lost);
    if (change == ScreenChange::kStayed) {
      ASSERT_EQ(got.cursor, host.row * width + host.column) << "where the terminal shows it";
    }
  }
  EXPECT_GT(checked_place, 2000);
}

}  // namespace
}  // namespace quorvelt
