// The screen model on the simulated 80x25 screen: outputs against the
// cells they leave and the console's cursor.
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace quorvelt {
namespace {

// Pads with spaces to the full 80 columns, so that a comparison also proves the rest of the row
// blank; a longer text would be cut.
std::string row_of(std::string_view text) {
  std::string row(text);
  row.resize(80, ' ');
  return row;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

void raw_text(Console& c, std::string_view text) {
  for (char b : text) c.put_raw(static_cast<std::uint8_t>(b));
}

// One start screen, one output and what it leaves. Rows that a case does not list are not checked.
// The two countings differ by one: cursor {3, 1} is the first column of the row listed as 2.
struct ScreenCase {
  const char* what;
  int start_row;  // 0-based, as the display reports it
  int start_column;
  std::vector<std::pair<int, std::string>> before;  // rows already shown
  std::function<void(Console&)> output;
  std::vector<std::pair<int, std::string>> rows;  // 0-based row, its text
  CursorPos cursor;                               // the console's, 1-based
};

TEST(ConsoleScreen, OutputsLeaveTheseCellsAndThisCursor) {
  // The last character differs from the others, so a lost or misplaced column 80 shows.
  const std::string eighty = repeat('A', 79) + "Z";
  const std::string long_prefix = repeat('.', 70);
  // clang-format off
  const std::vector<ScreenCase> cases = {
      {"a text of exactly 80 columns and its line end fill one row", 0, 0, {},
       [&](Console& c) {
         // The line end after a full row must not leave a blank row: "next" stands in row 1,
         // directly below.
         c.print_text_line(eighty);
         c.print_text_line("next");
       },
       {{0, eighty}, {1, row_of("next")}, {2, row_of("")}},
       {3, 1}},
      {"81 columns put the last one at column 1 of the next row", 0, 0, {},
       [&](Console& c) { c.print_text_line(eighty + "!"); },
       {{0, eighty}, {1, row_of("!")}},
       {3, 1}},
      {"a text that does not fit the rest of a begun row starts a new one",
       0, 0, {},
       [&](Console& c) {
         // 5 + 76 = 81 columns are one too many, so the whole text moves to row 1 instead of being
         // split at the edge.
         c.write_text("hello");
         c.print_text_line(repeat('b', 76));
       },
       {{0, row_of("hello")}, {1, row_of(repeat('b', 76))}},
       {3, 1}},
      {"a text that fits the rest of a begun row stays on it", 0, 0, {},
       [&](Console& c) {
         // 5 + 75 = 80 columns just fit, the other side of the limit in the case before.
         c.write_text("hello");
         c.print_text_line(repeat('b', 75));
       },
       {{0, "hello" + repeat('b', 75)}},
       {2, 1}},
      {"an empty text is a line end alone", 4, 3, {},
       [&](Console& c) { c.print_text_line(""); },
       {{4, row_of("")}},
       {6, 1}},
      {"a line end on the window's bottom scrolls rows 1 to 24 only", 23, 0,
       {{0, "first"}, {1, "second"}, {24, "KEY LINE"}},
       [&](Console& c) { c.print_text_line("x"); },
       {{0, row_of("second")}, {22, row_of("x")}, {23, row_of("")},
        {24, row_of("KEY LINE")}},
       {24, 1}},
      {"a start on the bottom row scrolls the window once, at its column",
       24, 5, {{23, "above"}, {24, "shell$"}},
       [&](Console& c) { c.write_text("hi"); },
       {{22, row_of("above")}, {23, row_of("     hi")}, {24, row_of("shell$")}},
       {24, 8}},
      {"raw line end: column 1 of the next row", 10, 0, {},
       [&](Console& c) {
         c.write_text("abc");
         raw_text(c, "*x*");
         c.raw_line_end();
         c.write_text("y");
       },
       {{10, row_of("abc*x*")}, {11, row_of("y")}},
       {12, 2}},
      {"raw line end on the window's bottom stays there", 23, 0, {{24, "KEY"}},
       [&](Console& c) {
         // The output starts on row 23, the window's last, so the raw line end scrolls "abc" up to
         // row 22 and "y" lands on row 23 again; row 24 lies outside the window and keeps its
         // text.
         c.write_text("abc");
         c.raw_line_end();
         c.write_text("y");
       },
       {{22, row_of("abc")}, {23, row_of("y")}, {24, row_of("KEY")}},
       {24, 2}},
      {"raw text that wraps: the line end goes on below the wrapped part", 5, 0,
       {},
       [&](Console& c) {
         // Raw text is split where the row ends, unlike write_text: behind 70 columns, ten of the
         // 14 characters fill row 5 and "hen*" goes on in row 6. The line end then counts from row
         // 6, which puts "y" in row 7.
         c.write_text(long_prefix);
         raw_text(c, "*Unterbrochen*");
         c.raw_line_end();
         c.write_text("y");
       },
       {{5, long_prefix + "*Unterbroc"}, {6, row_of("hen*")}, {7, row_of("y")}},
       {8, 2}},
  };
  // clang-format on
  for (const ScreenCase& k : cases) {
    SCOPED_TRACE(k.what);
    SimMachine m;
    // Rows and cursor are set before the console is made and initialised, since its output goes on
    // from where the display's cursor stands.
    for (const auto& [r, text] : k.before) m.fill_row(static_cast<std::uint8_t>(r), text);
    m.set_cursor(static_cast<std::uint8_t>(k.start_row), static_cast<std::uint8_t>(k.start_column));
    Console console(m);
    console.console_init();
    k.output(console);
    for (const auto& [r, text] : k.rows)
      EXPECT_EQ(m.screen_row(static_cast<std::uint8_t>(r)), text) << "row " << r;
    EXPECT_EQ(console.state().cursor, k.cursor);
  }
}

TEST(ConsoleScreen, RawLineEndToARedirectedOutputLeavesTheScreenCursor) {
  SimMachine m;
  m.redirect_stdin("");
  m.redirect_stdout();
  m.set_cursor(3, 0);
  Console console(m);
  console.console_init();
  const CursorPos before = console.state().cursor;
  console.raw_line_end();
  // Repeated to show that a line end is written even when nothing stands before it: two calls give
  // two CR LF pairs.
  console.raw_line_end();
  EXPECT_EQ(console.state().cursor, before);
  EXPECT_EQ(m.stdout_bytes(), "\r\n\r\n");
}

TEST(ConsoleScreen, ShutdownPutsTheDisplayCursorAtTheConsoleCursorWithItsShape) {
  SimMachine m;
  m.set_cursor(2, 0);
  Console console(m);
  console.console_init();
  // The 80 columns fill row 2, so the console's cursor ends at the start of row 3, where the
  // shutdown must put the display's cursor.
  console.print_text_line(repeat('A', 80));
  EXPECT_EQ(m.shape(), CursorShape::kHidden);
  // Set by hand, with a text in row 24 to match, so that the shutdown has a key line to blank.
  console.state().key_line_shown = true;
  m.fill_row(24, "1       2");
  console.console_shutdown();
  EXPECT_EQ(m.cursor(), (CellPos{3, 0}));
  EXPECT_EQ(m.shape(), CursorShape::kStartUp);
  EXPECT_EQ(m.screen_row(24), row_of(""));
}

}  // namespace
}  // namespace quorvelt
