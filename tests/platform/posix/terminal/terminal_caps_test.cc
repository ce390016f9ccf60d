#include "platform/posix/terminal/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/posix/terminal/terminfo.h"
#include "support/binary_run.h"

namespace quorvelt {
namespace {

using Path = TerminalCaps::Path;
using Source = TerminalCaps::Source;

TEST(TerminalCaps, BuiltInParametersAreThoseOfTerminfosNotation) {
  struct Case {
    const char* capability;
    int p1;
    int p2;
    const char* expected;
  };
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", 24, 299, "\x1b[25;300H"},
      {"\x1b[%i%p1%d;%p2%dr", 0, 23, "\x1b[1;24r"},
      {"\x1b[%i%p1%dG", 254, 0, "\x1b[255G"},
      {"\x1b[%p1%d q", 3, 0, "\x1b[3 q"},
      {"\x1b[?%p1%dc", 0, 0, "\x1b[?0c"},
      {"100%% %p2%d", 1, 2, "100% 2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expand_built_in(c.capability, c.p1, c.p2), c.expected) << c.capability;
}

// The names that say lines on their own, in every build.
TEST(TerminalCaps, UnsetEmptyAndDumbAreTerminalsOfLines) {
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
    const TerminalCaps caps = TerminalCaps::for_terminal(term);
    EXPECT_EQ(caps.path(), Path::kLines) << (term ? term : "(unset)");
    EXPECT_EQ(caps.source(), Source::kName);
  }
}

// A name the database does not know (and any name without terminfo):
// xterm's sequences, as the built-in set has them.
TEST(TerminalCaps, NameWithoutAnEntryGetsTheBuiltInSet) {
  const TerminalCaps caps = TerminalCaps::for_terminal("quorvelt-no-such-terminal");
  EXPECT_EQ(caps.path(), Path::kCells);
  EXPECT_EQ(caps.source(), Source::kBuiltIn);
  EXPECT_EQ(caps.cursor_to(5, 0), "\x1b[6;1H");
  EXPECT_EQ(caps.column_to(9), "\x1b[10G");
  EXPECT_EQ(caps.region(0, 23), "\x1b[1;24r");
  EXPECT_EQ(caps.region_reset(25), "\x1b[r");
  EXPECT_EQ(caps.hide_cursor(), "\x1b[?25l");
  EXPECT_EQ(caps.show_cursor(), "\x1b[?25h");
  EXPECT_EQ(caps.cursor_style(3), "\x1b[3 q");
  EXPECT_EQ(caps.autowrap_off(), "\x1b[?7l");
  EXPECT_EQ(caps.cursor_query(), "\x1b[6n");
  EXPECT_EQ(caps.save_cursor(),
            "\x1b"
            "7");
  EXPECT_FALSE(caps.keeps_autowrap());
  EXPECT_EQ(TerminalCaps::for_terminal("linux-no-such-variant").cursor_style(2), "\x1b[?2c");
}

class TerminfoCaps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!terminfo::available()) GTEST_SKIP() << "needs terminfo (libtinfo) built in";
  }
};

// Debian's own entries (ncurses-base): which way each terminal goes, and
// the strings taken from its entry.
TEST_F(TerminfoCaps, DebianEntriesDecideThePathAndGiveTheirStrings) {
  struct Case {
    const char* term;
    Path path;
  };
  const Case cases[] = {
      {"xterm", Path::kCells}, {"xterm-256color", Path::kCells}, {"screen", Path::kCells},
      {"linux", Path::kCells}, {"vt100", Path::kCells},          {"ansi", Path::kLines},
      {"dumb", Path::kLines},
  };
  for (const Case& c : cases) {
    const TerminalCaps caps = TerminalCaps::for_terminal(c.term);
    EXPECT_EQ(caps.path(), c.path) << c.term;
    EXPECT_EQ(caps.source(), c.term == std::string("dumb") ? Source::kName : Source::kEntry)
        << c.term;
  }

  const TerminalCaps xterm = TerminalCaps::for_terminal("xterm");
  EXPECT_EQ(xterm.cursor_to(4, 299), "\x1b[5;300H");
  EXPECT_EQ(xterm.region(0, 18), "\x1b[1;19r");
  EXPECT_EQ(xterm.region_reset(20), "\x1b[r");
  // Shown again by the DEC mode alone (the entry's cnorm would also stop
  // the blinking); its own shape is its Se, a steady block, until the
  // terminal reports another; the keypad transmits by smkx.
  EXPECT_EQ(xterm.show_cursor(), "\x1b[?25h");
  EXPECT_EQ(xterm.own_shape(), "\x1b[2 q");
  EXPECT_EQ(xterm.keypad_on(), "\x1b[?1h\x1b=");
  EXPECT_EQ(xterm.keypad_off(), "\x1b[?1l\x1b>");
  EXPECT_EQ(xterm.terminal_questions(), "\x1bP$q q\x1b\\\x1b[>c");
  EXPECT_TRUE(xterm.backspace_moves_left());

  // vt100: padding taken out, no cursor to hide, no shapes, no column
  // address.
  const TerminalCaps vt100 = TerminalCaps::for_terminal("vt100");
  EXPECT_EQ(vt100.cursor_to(0, 0), "\x1b[1;1H");
  EXPECT_EQ(vt100.clear_to_end(), "\x1b[K");
  EXPECT_EQ(vt100.hide_cursor(), "");
  EXPECT_FALSE(vt100.has_cursor_styles());
  EXPECT_EQ(vt100.column_to(3), "");

  // screen: no way to switch auto-wrap off; it hides by the DEC mode, and
  // shows by it too (not by its cnorm, which also ends the "very visible"
  // cursor that the run never asked for).
  const TerminalCaps screen = TerminalCaps::for_terminal("screen");
  EXPECT_TRUE(screen.keeps_autowrap());
  EXPECT_FALSE(screen.last_column_wraps());
  EXPECT_EQ(screen.show_cursor(), "\x1b[?25h");

  // The Linux console: its cursor types, and plain hiding.
  const TerminalCaps linux_console = TerminalCaps::for_terminal("linux");
  EXPECT_TRUE(linux_console.linux_console());
  EXPECT_EQ(linux_console.cursor_style(4), "\x1b[?4c");
  EXPECT_EQ(linux_console.hide_cursor(), "\x1b[?25l");
}

// The cursor's own shape: as the terminal reports it, else as its family
// or entry names it; and shapes for a family whose entry has none.
TEST_F(TerminfoCaps, OwnCursorShapeAndTheShapesOfAFamily) {
  struct Case {
    const char* name;
    const char* term;
    int reported_style;  // -1: no answer
    int kind;            // DA2's first number, -1: no answer
    const char* own;     // the bytes that give the shape back
    bool styles;
  };
  const Case cases[] = {
      {"xterm reports a bar", "xterm", 6, 41, "\x1b[6 q", true},
      {"xterm silent: Se", "xterm", -1, -1, "\x1b[2 q", true},
      {"st: Se", "st-256color", -1, -1, "\x1b[2 q", true},
      {"VTE under xterm's name", "xterm-256color", -1, 65, "\x1b[0 q", true},
      {"VTE reports 0", "xterm-256color", 0, 65, "\x1b[0 q", true},
      {"urxvt by TERM", "rxvt-unicode-256color", -1, -1, "\x1b[2 q", true},
      {"urxvt by TERM and DA2", "rxvt-unicode-256color", -1, 85, "\x1b[2 q", true},
      {"another claims urxvt's TERM", "rxvt-unicode-256color", -1, 41, "", false},
      {"urxvt under screen's name", "screen", -1, 85, "\x1b[2 q", true},
      {"screen: no shapes", "screen", -1, 83, "", false},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = TerminalCaps::for_terminal(c.term);
    if (c.kind >= 0) caps.take_terminal_version(c.kind, 1);
    if (c.reported_style >= 0) caps.take_cursor_style(c.reported_style);
    EXPECT_EQ(caps.own_shape(), c.own) << c.name;
    EXPECT_EQ(caps.has_cursor_styles(), c.styles) << c.name;
    if (c.styles) {
      EXPECT_EQ(caps.cursor_style(3), "\x1b[3 q") << c.name;
    }
  }
  EXPECT_EQ(TerminalCaps::for_terminal("rxvt-unicode-256color").keypad_on(), "\x1b=");
  EXPECT_EQ(TerminalCaps::for_terminal("linux").terminal_questions(), "");
}

// Entries of capability sets that Debian's database does not have.
TEST_F(TerminfoCaps, CompiledEntriesWithoutTheLessNeededCapabilities) {
  testing::TempDir dir;
  const std::string source = (dir.path() / "entries.src").string();
  std::ofstream(source)
      << "qv-wraps|writes in the last column wrap at once,\n"
         "\txenl@, rmam@, smam@, use=xterm,\n"
         "qv-region|a region of its own form,\n"
         "\tam, cr=\\r, ind=\\n, cup=\\E[%i%p1%d;%p2%dH, csr=\\E[%i%p1%d;%p2%d;r,\n"
         "qv-nocup|a region but no addressing,\n"
         "\tam, cr=\\r, ind=\\n, csr=\\E[%i%p1%d;%p2%dr,\n";
  const std::string db = (dir.path() / "db").string();
  if (std::system(("tic -x -o '" + db + "' '" + source + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "needs tic (ncurses-bin)";
  ::setenv("TERMINFO", db.c_str(), 1);

  const TerminalCaps wraps = TerminalCaps::for_terminal("qv-wraps");
  EXPECT_TRUE(wraps.last_column_wraps());
  const TerminalCaps region = TerminalCaps::for_terminal("qv-region");
  EXPECT_EQ(region.path(), Path::kCells);
  EXPECT_EQ(region.region_reset(20), "\x1b[1;20;r");
  EXPECT_EQ(region.save_cursor(), "");
  EXPECT_EQ(region.cursor_query(), "");
  EXPECT_EQ(TerminalCaps::for_terminal("qv-nocup").path(), Path::kLines);
  ::unsetenv("TERMINFO");
}

}  // namespace
}  // namespace quorvelt
