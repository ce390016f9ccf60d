// Editing the path in the built binary on a pseudo-terminal with a real
// terminal emulator, typed as a person types (support/editor_session.h):
// after every key the emulator's cells, cursor, cursor shape and beeps
// equal those of the same session on the simulated PC; at the end the
// image is patched (or the right error reported) and the terminal is as it
// was.
#include "support/editor_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/expected.h"
#include "support/pty_session.h"

namespace quorvelt {
namespace {

using testing::pasted;
using testing::PtySession;
using testing::Scene;
using testing::Setting;
using testing::Shot;
using testing::Step;
using testing::typed;

const std::string& kPrompt = testing::kPathPrompt;
const std::string& kKeyPrompt = testing::kKeyPromptText;

// ------------------------------------------------------------ the fixture

class EditorTerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  void start(const Setting& setting, cc_t erase = 0x7F) { s_.start(setting, erase); }
  void play(const Step& step) { s_.play(step); }
  void send(const std::string& bytes, const std::vector<KeyEvent>& keys, const std::string& what) {
    s_.send(bytes, {keys, std::nullopt}, what);
  }
  Shot session(const std::vector<Step>& steps) { return s_.session(steps); }
  Shot now(bool ended) { return s_.now(ended); }
  PtySession& pty() { return s_.pty(); }
  void expect_patched() { s_.expect_patched(); }
  void expect_untouched() { s_.expect_untouched(); }
  void expect_given_back() { s_.expect_given_back(); }
  std::string line_row(int row) const { return s_.row_from(row, kPrompt.size()); }

  testing::EditorSession s_;
};

Scene shell_at(int row) { return testing::shell_scene(row); }

// The prompt stands on row 6 of these sessions.
constexpr int kLineRow = 6;

TEST_F(EditorTerminalSession, OverwriteThenInsertGivesThePathThatIsPatched) {
  start({shell_at(1)});
  // "x" over the third character in overwrite mode; an "r" put in with Ins.
  const Shot end = session(
      {typed("u4x-bit.d64<Home><Right><Right>c"), typed("<Right><Right><Ins>r"), typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.rows[kLineRow],
            kPrompt + "u4c-brit.d64" + std::string(80 - kPrompt.size() - 12, ' '));
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, InsertModeShowsABlockAndEndsWithTheMoves) {
  start({shell_at(1)});
  play(typed("abc<Ins>"));
  EXPECT_EQ(pty().props().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  // Left switches back to overwrite: the next character replaces.
  play(typed("<Left>d<Ins><Home>X<Ins><Del>"));
  EXPECT_EQ(pty().props().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK) << "Del keeps insert mode";
  EXPECT_EQ(line_row(kLineRow).substr(0, 4), "Xd  ");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_untouched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, WordMovesOverMixedTextThenDeleteToTheEnd) {
  start({shell_at(1)});
  // Word bytes are letters and digits only: "-", "." and blanks part words.
  play(typed("brit.d64 u4c--x"));
  play(typed("<C-Left><C-Left><C-Left>"));
  EXPECT_EQ(pty().cursor_column(), static_cast<int>(kPrompt.size()) + 5);
  play(typed("<C-Left><C-Left><C-Right><C-Right><C-Right>"));
  EXPECT_EQ(pty().cursor_column(), static_cast<int>(kPrompt.size()) + 14);
  // Ctrl+End deletes from "x" on; Home and an insert in front make the path;
  // Backspace takes the blank at the end away.
  const Shot end = session({typed("<C-End><BS><BS><BS><BS><BS><Home><Ins>u4c-"),
                            typed("<C-Right><C-Right><End><BS><Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.rows[kLineRow].substr(kPrompt.size(), 13), "u4c-brit.d64 ");
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, EscEmptiesTheLineAndTheRetypedPathIsPatched) {
  start({shell_at(1)});
  play(typed("a-wrong-name.d64"));
  play(typed("<Esc>"));
  EXPECT_EQ(line_row(kLineRow), std::string(80 - kPrompt.size(), ' '));
  EXPECT_EQ(pty().cursor_column(), static_cast<int>(kPrompt.size()));
  // Esc in the middle of a line, in insert mode.
  play(typed("zz<Left><Ins>q<Esc>"));
  const Shot end = session({typed("u4c-brit.d64<Enter>")});
  EXPECT_EQ(end.status, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, TheErasingCharacterIsBackspace) {
  start({shell_at(1)});
  // Backspace at the end, in the middle, and at 0, where it takes the
  // first byte.
  play(typed("xu4c-britt<BS>.dd64<Left><Left><BS><Home><BS>"));
  EXPECT_EQ(line_row(kLineRow).substr(0, 14), "u4c-brit.d64  ");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, EraseCharacterCtrlHMakesTheDeleteByteACharacter) {
  // A terminal set up with "stty erase ^H": 08h is Backspace, and 7Fh, no
  // longer the erase character, is the plain character it is.
  start({shell_at(1)}, 0x08);
  play(typed("ab"));
  send("\b", {KeyEvent::Char(0x08)}, "Ctrl+H");
  send("\x7f", {KeyEvent::Char(0x7F)}, "the byte 7Fh");
  EXPECT_EQ(line_row(kLineRow).substr(0, 3), "a\x7f ");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

TEST_F(EditorTerminalSession, PasteOf40CharactersWrapsAndIsEchoedInGroups) {
  start({shell_at(1)});
  // The path first, then 40 characters pasted in front of it in insert
  // mode: the line runs over onto the next row.
  play(typed("u4c-brit.d64<Home><Ins>"));
  const std::size_t before = pty().output().size();
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  play(pasted(forty));
  const std::size_t paste_bytes = pty().output().size() - before;
  std::printf("bytes to the terminal for a paste of 40 characters before 12: %zu\n", paste_bytes);
  EXPECT_EQ(pty().row(kLineRow), kPrompt + forty.substr(0, 39));
  EXPECT_EQ(pty().row(kLineRow + 1).substr(0, 14), "Du4c-brit.d64 ");
  EXPECT_EQ(pty().cursor_row(), kLineRow + 1);
  EXPECT_EQ(pty().cursor_column(), 1);
  // Each group of 16 shifts the tail once: 40 characters and the tail
  // three times, where one echo per key would write the tail 40 times.
  EXPECT_LT(paste_bytes, 200u);
  // Back over the row boundary and out again: the 40 characters go.
  play(typed("<Left><Left><Home>"));
  const Shot end = session({typed("<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>"),
                            pasted("<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>"
                                   "<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>"
                                   "<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>"),
                            typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.rows[kLineRow + 1], std::string(80, ' '));
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, PasteThatEndsInEnterIsTheAnswer) {
  start({shell_at(1)});
  const Shot end = session({pasted("u4c-brit.d64<Enter>")});
  EXPECT_EQ(end.status, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, CtrlTOnTheBottomRowWhileTheWindowScrolls) {
  // The shell left the cursor on the bottom row: the window scrolls under a
  // function-key line that stays where it is.
  Scene scene;
  for (int r = 0; r < 25; ++r) scene.rows.push_back("$ line " + std::to_string(r));
  scene.cursor_row = 24;
  start({scene});
  const std::string keys =
      "1       2       3       4       5       6       7"
      "       8       9       10      ";
  play(typed("abc<^T>"));
  EXPECT_EQ(pty().row(24), keys);
  play(typed("<F5><PgUp><Up>"));                             // silent, refused, refused
  play(pasted("defghijklmnopqrstuvwxyzabcdefghijklmnopq"));  // over the row end
  EXPECT_EQ(pty().row(24), keys);
  EXPECT_EQ(pty().cursor_row(), 23);
  play(typed("<^T>"));
  EXPECT_EQ(pty().row(24), std::string(80, ' '));
  play(typed("<^T><Home>"));
  const Shot end = session({typed("<Enter>")});
  // The report and the key prompt scrolled the window; the line is gone at
  // the end.
  EXPECT_EQ(end.status, 53);
  EXPECT_EQ(end.beeps, 2);
  EXPECT_EQ(end.rows[24], std::string(80, ' '));
  expect_untouched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, FullLineRefusesMoreAndEscWipesAllItsRows) {
  start({shell_at(1)});
  std::string full;
  for (int i = 0; i < 255; ++i) full.push_back(static_cast<char>('a' + i % 26));
  play(pasted(full));  // rows 6 to 9
  EXPECT_EQ(pty().row(9).substr(0, 56), full.substr(199));
  // The 256th character, typed at the end and put in at the start.
  play(typed("x<Home><Ins>y"));
  EXPECT_EQ(now(false).beeps, 2);
  EXPECT_EQ(pty().row(6), kPrompt + full.substr(0, 39));
  play(typed("<Esc>"));
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(pty().row(r), std::string(80, ' '));
  // An empty answer: the default image.
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, LineOnTheWindowBottomWrapsAndMovesBackAcrossTheRow) {
  Scene scene;
  for (int r = 0; r < 25; ++r) scene.rows.push_back("$ line " + std::to_string(r));
  scene.cursor_row = 24;
  start({scene});
  // 39 characters fill the prompt's row: the cursor goes to the start of
  // the next, which the window scrolls up for.
  play(typed("abcdefghijklmnopqrstuvwxyzabcdefghijklm"));
  EXPECT_EQ(pty().cursor_row(), 23);
  EXPECT_EQ(pty().cursor_column(), 0);
  EXPECT_EQ(pty().row(24), "$ line 24" + std::string(71, ' '));
  // Backspace goes up a row; what follows wraps down again; Left crosses.
  play(typed("<BS>MN<Left><Left><Left><Del><Right><Right><Right>"));
  EXPECT_EQ(pty().row(22).substr(76), "jkMN");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

TEST_F(EditorTerminalSession, InsertThatFillsTheWindowsLastCellBringsTheTailBackIntoView) {
  Scene scene;
  for (int r = 0; r < 25; ++r) scene.rows.push_back("$ line " + std::to_string(r));
  scene.cursor_row = 24;
  start({scene});
  // In front of a tail on the window's last row, the characters push it
  // below the window; the one that fills the row's last cell takes the
  // cursor to a new row, and the tail shows there, whole.  The path is
  // .\.\ ... .\u4c-brit.d64, its first 39 characters the rest of the
  // prompt's row.
  const std::string tail = "4c-brit.d64";
  std::string front;
  for (int i = 0; i < 19; ++i) front += ".\\";
  front += "u";
  play(typed(tail + "<Home><Ins>"));
  play(typed(front));
  EXPECT_EQ(pty().row(22), kPrompt + front);
  EXPECT_EQ(pty().row(23), tail + std::string(80 - tail.size(), ' '));
  EXPECT_EQ(pty().cursor_row(), 23);
  EXPECT_EQ(pty().cursor_column(), 0);
  EXPECT_EQ(pty().row(24), "$ line 24" + std::string(71, ' '));
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, EditsSendTheTerminalOnlyWhatChanges) {
  start({shell_at(1)});
  play(typed("u4c-brit.d64-and-more<Home><Right><Right><Right><Right>"));
  // An overwrite in the middle: the echo runs to the end of the line, but
  // only the one cell whose glyph changes reaches the terminal, and the
  // cursor is already where it shows next.
  std::size_t before = pty().output().size();
  play(typed("B"));
  const std::size_t overwrite = pty().output().size() - before;
  // A paste of 30 at the end, in two groups: the characters and a line end
  // where they run over the row, nothing else (the cursor, hidden while
  // they are taken, is shown where it stood, and stands where it shows).
  play(typed("<End>"));
  before = pty().output().size();
  play(pasted("0123456789abcdefghijklmnopqrst"));
  const std::size_t paste = pty().output().size() - before;
  std::printf("bytes to the terminal: overwrite in the middle %zu, paste of 30 %zu\n", overwrite,
              paste);
  EXPECT_EQ(overwrite, 1u);
  EXPECT_EQ(paste, 30u + 2u);
  EXPECT_EQ(line_row(kLineRow).substr(0, 21), "u4c-Brit.d64-and-more");
  // On the PC the cut leaves the image's name; here the file of the full
  // name is the one patched, and the image beside it stays as it was.
  const std::string long_name = "u4c-Brit.d64-and-more0123456789abcdefghijklmnopqrst";
  s_.dir().write(long_name, testing::sample_image());
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(s_.dir().read(long_name), testing::patched(testing::sample_image()));
  expect_untouched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, AfterAStopCellsThatOthersWroteOnAreWrittenAgain) {
  start({shell_at(1)});
  play(typed("abcdef"));
  pty().send_signal(SIGSTOP);
  ASSERT_TRUE(pty().wait_stopped());
  // Meanwhile something else writes over the line.
  Scene others;
  others.rows = pty().screen();
  others.rows.resize(kLineRow + 1);
  others.rows[kLineRow] = kPrompt + "xxxxxx";
  others.cursor_row = pty().cursor_row();
  others.cursor_column = pty().cursor_column();
  pty().show(others);
  pty().send_signal(SIGCONT);
  pty().pump(100);
  // The same characters again: the echo from there to the end reaches
  // the terminal whole, though the program wrote these cells before.
  pty().type("\x1b[H");
  pty().type("abc");
  EXPECT_TRUE(pty().wait_for(kPrompt + "abcdef")) << pty().row(kLineRow);
  pty().type("\x03");
  ASSERT_TRUE(pty().wait_for(kKeyPrompt));
  pty().type("x");
  EXPECT_EQ(pty().wait_exit(), 130);
  expect_given_back();
}

// A character of the terminal's UTF-8 that code page 437 lacks is no key of
// the PC: dropped without a beep, and the line goes on without it.
TEST_F(EditorTerminalSession, CharacterThatCodePage437LacksIsDroppedWithoutABeep) {
  start({shell_at(1)});
  play(typed("u4c-"));
  send("\xe2\x82\xac", {KeyEvent::Named(Key::kOther)}, "the euro sign");
  play(typed("brit"));
  send("\xc3\xbc", {KeyEvent::Char(0x81)}, "u-umlaut, which it has");
  play(typed("<BS>.d64"));
  EXPECT_EQ(line_row(kLineRow).substr(0, 13), "u4c-brit.d64 ");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.beeps, 0);
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, Latin1TerminalTypesAndShowsUmlauts) {
  // A terminal and locale in ISO 8859-1: the keys send one byte per letter,
  // and the screen shows the letters in that encoding too.
  Setting setting{shell_at(1)};
  setting.lang = "de_DE.ISO-8859-1";
  setting.utf8 = false;
  start(setting);
  play(typed("Ger"));
  send("\xe4", {KeyEvent::Char(0x84)}, "a-umlaut");
  play(typed("t"));
  send("\xdf", {KeyEvent::Char(0xE1)}, "sharp s");
  send("\xa4", {KeyEvent::Named(Key::kOther)}, "a sign that code page 437 lacks");
  EXPECT_EQ(line_row(kLineRow).substr(0, 7), "Ger\x84t\xe1 ");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

TEST_F(EditorTerminalSession, TabAndRightAtTheEndTypeBlanks) {
  start({shell_at(1)});
  play(typed("ab<Tab>c<Right><Right><Home><Tab><Ins><Tab>"));
  EXPECT_EQ(line_row(kLineRow).substr(0, 20), std::string(16, ' ') + "c   ");
  EXPECT_EQ(pty().cursor_column(), static_cast<int>(kPrompt.size()) + 16);
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

}  // namespace
}  // namespace quorvelt
