#include "console/console_mode.h"

#include <gtest/gtest.h>

namespace quorvelt {
namespace {

// The mode of every start: what each handle is, and whether the screen is
// a terminal of lines; what the console then does.
TEST(ConsoleMode, EachStartDecidesWhereTextGoesAndWhetherTheKeyPromptShows) {
  using Out = ConsoleOutput;
  using In = ConsoleInput;
  struct Case {
    bool stdout_console, stdin_console, lines_only;
    Out output;
    In input;
    bool key_prompt, line_unseen, echo_beside_stream, line_at_enter;
  };
  const Case cases[] = {
      {true, true, false, Out::kCells, In::kKeyboard, true, false, false, false},
      {false, true, false, Out::kStream, In::kKeyboard, false, false, true, true},
      {true, false, false, Out::kCells, In::kStream, false, false, false, false},
      {false, false, false, Out::kStream, In::kStream, false, true, false, true},
      // A terminal of lines: it edits and shows the line itself.
      {true, true, true, Out::kTerminalLines, In::kTerminalLines, true, true, false, false},
      {false, true, true, Out::kStream, In::kTerminalLines, false, true, false, true},
      {true, false, true, Out::kTerminalLines, In::kStream, false, true, false, true},
  };
  for (const Case& c : cases) {
    const ConsoleMode mode = ConsoleMode::decide(c.stdout_console, c.stdin_console, c.lines_only);
    SCOPED_TRACE(::testing::Message() << c.stdout_console << c.stdin_console << c.lines_only);
    EXPECT_EQ(mode.output, c.output);
    EXPECT_EQ(mode.input, c.input);
    EXPECT_EQ(mode.shows_key_prompt(), c.key_prompt);
    EXPECT_EQ(mode.line_unseen(), c.line_unseen);
    EXPECT_EQ(mode.echo_beside_stream(), c.echo_beside_stream);
    EXPECT_EQ(mode.writes_line_at_enter(), c.line_at_enter);
  }
}

}  // namespace
}  // namespace quorvelt
