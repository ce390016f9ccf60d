#include "platform/posix/terminal/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdio>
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
  EXPECT_TRUE(xterm.application_cursor());
  // XTVERSION and DA2; the style only once the terminal says it takes it.
  EXPECT_EQ(xterm.identity_questions(), "\x1b[>0q\x1b[>c");
  EXPECT_EQ(xterm.style_question(), "");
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

// What a terminal's family adds beyond its entry, by TERM and by the
// terminal's answers to DA2 and XTVERSION, as each family answered when it
// was tried: the cursor's own shape (as the terminal reports it, else as
// its family or entry names it), shapes for a family whose entry has none,
// rows wrapped anew, PuTTY's arrows, and whether the style question (a
// device control string, which some terminals show as text) is asked.
TEST_F(TerminfoCaps, FamiliesByTheirNamesAndTheirAnswers) {
  struct Case {
    const char* name;
    const char* term;
    int kind;                  // DA2's first number, -1: no answer
    int version;               // ... and its second
    const char* version_name;  // the XTVERSION answer, nullptr: none
    int reported_style;        // -1: no answer
    const char* own;           // the bytes that give the shape back
    bool styles;
    bool asks_style;
    bool rewraps = false;
    bool putty = false;
    bool shaped = false;  // the run had shaped the cursor when DA2 came
  };
  // clang-format off
  const Case cases[] = {
      {"xterm reports a bar", "xterm", 41, 379, "XTerm(379)", 6, "\x1b[6 q", true, true},
      {"xterm by DA2 alone", "xterm", 41, 379, nullptr, -1, "\x1b[2 q", true, true},
      {"xterm by XTVERSION alone", "xterm", -1, 0, "XTerm(379)", -1, "\x1b[2 q", true, true},
      {"xterm's TERM, silent: Se, no style question", "xterm", -1, 0, nullptr, -1, "\x1b[2 q",
       true, false},
      {"st: Se", "st-256color", -1, 0, nullptr, -1, "\x1b[2 q", true, false},
      {"VTE under xterm's name", "xterm-256color", 65, 7006, nullptr, -1, "\x1b[0 q", true, true,
       true},
      {"VTE reports 0", "xterm-256color", 65, 7006, nullptr, 0, "\x1b[0 q", true, true, true},
      {"urxvt by TERM", "rxvt-unicode-256color", -1, 0, nullptr, -1, "\x1b[2 q", true, false},
      {"urxvt by TERM and DA2", "rxvt-unicode-256color", 85, 95, nullptr, -1, "\x1b[2 q", true,
       false},
      {"another claims urxvt's TERM", "rxvt-unicode-256color", 41, 379, nullptr, -1, "", false,
       false},
      {"urxvt under screen's name", "screen", 85, 95, nullptr, -1, "\x1b[2 q", true, false},
      {"GNU screen: no shapes, no style question", "screen", 83, 40900, nullptr, -1, "", false,
       false},
      {"GNU screen under its xterm name", "screen.xterm-256color", 83, 40900, nullptr, -1,
       "\x1b[2 q", true, false},
      {"kitty by TERM", "xterm-kitty", -1, 0, nullptr, -1, "\x1b[2 q", true, true, true},
      {"kitty reports a blinking block", "xterm-kitty", 1, 4000, "kitty(0.26.5)", 1, "\x1b[1 q",
       true, true, true},
      {"kitty under xterm's name, by DA2", "xterm-256color", 1, 4000, nullptr, -1, "\x1b[2 q",
       true, true, true},
      {"kitty under xterm's name, by XTVERSION", "xterm-256color", -1, 0, "kitty(0.26.5)", -1,
       "\x1b[2 q", true, true, true},
      {"mlterm by TERM", "mlterm", -1, 0, nullptr, -1, "\x1b[2 q", true, true},
      {"mlterm reports an underline", "mlterm", 24, 279, nullptr, 4, "\x1b[4 q", true, true},
      {"mlterm's TERM, xterm's DA2", "mlterm", 41, 379, nullptr, -1, "", false, false},
      {"mlterm's TERM, xterm's DA2 after the cursor was shaped", "mlterm", 41, 379, nullptr, -1,
       "\x1b[2 q", true, true, false, false, true},
      {"foot by TERM", "foot", 1, 11301, "foot(1.13.1)", 2, "\x1b[2 q", true, true, true},
      {"libvterm under xterm's name", "xterm", 0, 100, nullptr, 1, "\x1b[1 q", true, true},
      {"tmux by DA2 alone, as screen-256color", "screen-256color", 84, 0, nullptr, -1, "", false,
       false, true},
      {"tmux as tmux-256color", "tmux-256color", 84, 0, "tmux 3.3a", -1, "\x1b[2 q", true, false,
       true},
      {"Konsole under xterm's name", "xterm-256color", 1, 115, "Konsole 22.12.3", -1,
       "\x1b[2 q", true, false},
      {"PuTTY under xterm's name, by DA2", "xterm", 0, 136, nullptr, -1, "\x1b[2 q", true, false,
       false, true},
      {"PuTTY by TERM", "putty", -1, 0, nullptr, -1, "", false, false, false, true},
      {"qterminal", "xterm-256color", 0, 115, nullptr, -1, "\x1b[2 q", true, false},
      {"zutty", "xterm-256color", 64, 0, nullptr, -1, "\x1b[2 q", true, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCaps caps = TerminalCaps::for_terminal(c.term);
    if (caps.source() != Source::kEntry) {
      std::printf("no terminfo entry %s here: \"%s\" not tried\n", c.term, c.name);
      continue;
    }
    if (c.version_name != nullptr) caps.take_terminal_name(c.version_name);
    if (c.kind >= 0) caps.take_terminal_version(c.kind, c.version, c.shaped);
    EXPECT_EQ(!caps.style_question().empty(), c.asks_style);
    if (c.reported_style >= 0) caps.take_cursor_style(c.reported_style);
    EXPECT_EQ(caps.own_shape(), c.own);
    EXPECT_EQ(caps.has_cursor_styles(), c.styles);
    if (c.styles) {
      EXPECT_EQ(caps.cursor_style(3), "\x1b[3 q");
    }
    EXPECT_EQ(caps.rewraps(), c.rewraps);
    EXPECT_EQ(caps.putty(), c.putty);
    EXPECT_EQ(caps.identity_questions(), "\x1b[>0q\x1b[>c");
  }
  EXPECT_TRUE(TerminalCaps::for_terminal("putty").application_cursor());
  const TerminalCaps linux_console = TerminalCaps::for_terminal("linux");
  EXPECT_EQ(linux_console.identity_questions(), "");
  EXPECT_EQ(linux_console.style_question(), "");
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
         "\tam, cr=\\r, ind=\\n, csr=\\E[%i%p1%d;%p2%dr,\n"
         "qv-smkx|the keypad into transmit mode but not out of it,\n"
         "\trmkx@, use=xterm,\n"
         "qv-rmkx|the keypad out of transmit mode only,\n"
         "\tsmkx@, use=xterm,\n"
         "qv-sc|a cursor saved but not restored,\n"
         "\trc@, use=xterm,\n"
         "qv-smam|auto-wrap on but not off,\n"
         "\trmam@, use=xterm,\n";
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

  // Strings that work only in pairs, where the entry has one of the two:
  // neither is used (a keypad put into transmit mode would stay so after
  // the run).
  struct Pair {
    const char* term;
    std::string (*first)(const TerminalCaps&);
    std::string (*second)(const TerminalCaps&);
  };
  const Pair pairs[] = {
      {"qv-smkx", [](const TerminalCaps& c) { return c.keypad_on(); },
       [](const TerminalCaps& c) { return c.keypad_off(); }},
      {"qv-rmkx", [](const TerminalCaps& c) { return c.keypad_on(); },
       [](const TerminalCaps& c) { return c.keypad_off(); }},
      {"qv-sc", [](const TerminalCaps& c) { return c.save_cursor(); },
       [](const TerminalCaps& c) { return c.restore_cursor(); }},
      {"qv-smam", [](const TerminalCaps& c) { return c.autowrap_off(); },
       [](const TerminalCaps& c) { return c.autowrap_on(); }},
  };
  for (const Pair& p : pairs) {
    const TerminalCaps caps = TerminalCaps::for_terminal(p.term);
    EXPECT_EQ(caps.source(), Source::kEntry) << p.term;
    EXPECT_EQ(p.first(caps), "") << p.term;
    EXPECT_EQ(p.second(caps), "") << p.term;
  }
  EXPECT_FALSE(TerminalCaps::for_terminal("qv-smkx").application_cursor());
  ::unsetenv("TERMINFO");
}

}  // namespace
}  // namespace quorvelt
