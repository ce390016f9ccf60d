// Editing the path in the built binary on a pseudo-terminal with a real
// terminal emulator, typed as a person types: the keys as an xterm sends
// them, one at a time (or a paste, all at once).  After every key the
// emulator's cells, cursor, cursor shape and beeps must equal those of the
// same session on the simulated PC, whose keyboard gets the PC's key events
// for the same keys; at the end the image is patched (or the right error
// reported) and the terminal is as it was.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "run/run.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/pty_session.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::Scene;
using testing::TempDir;

const std::string& kPrompt = testing::kPathPrompt;
const std::string& kKeyPrompt = testing::kKeyPromptText;
constexpr std::size_t kPatchOffset = 73215;

// ------------------------------------------------------------------ keys

// A key as the terminal sends it and as the PC's keyboard gives it.
struct Stroke {
  std::string terminal;
  KeyEvent pc;
};

// "ab<Left><Ins>X": characters stand for their own keys, <...> names one.
std::vector<Stroke> strokes(std::string_view text) {
  static const std::map<std::string, Stroke> kNamed = {
      {"Left", {"\x1b[D", KeyEvent::Named(Key::kLeft)}},
      {"Right", {"\x1b[C", KeyEvent::Named(Key::kRight)}},
      {"Up", {"\x1b[A", KeyEvent::Named(Key::kUp)}},
      {"C-Left", {"\x1b[1;5D", KeyEvent::Named(Key::kLeft, kModCtrl)}},
      {"C-Right", {"\x1b[1;5C", KeyEvent::Named(Key::kRight, kModCtrl)}},
      {"C-End", {"\x1b[1;5F", KeyEvent::Named(Key::kEnd, kModCtrl)}},
      {"Home", {"\x1b[H", KeyEvent::Named(Key::kHome)}},
      {"End", {"\x1b[F", KeyEvent::Named(Key::kEnd)}},
      {"Ins", {"\x1b[2~", KeyEvent::Named(Key::kInsert)}},
      {"Del", {"\x1b[3~", KeyEvent::Named(Key::kDelete)}},
      {"F5", {"\x1b[15~", KeyEvent::Named(Key::kF5)}},
      {"PgUp", {"\x1b[5~", KeyEvent::Named(Key::kPageUp)}},
      // The terminal's erase character: the Backspace key.
      {"BS", {"\x7f", KeyEvent::Char(0x08)}},
      {"Esc", {"\x1b", KeyEvent::Char(0x1B)}},
      {"Tab", {"\t", KeyEvent::Char(0x09)}},
      {"Enter", {"\r", KeyEvent::Char(0x0D)}},
      {"^T", {"\x14", KeyEvent::Char(0x14)}},
  };
  std::vector<Stroke> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      out.push_back({std::string(1, text[i]),
                     KeyEvent::Char(static_cast<std::uint8_t>(text[i]))});
      continue;
    }
    const std::size_t close = text.find('>', i + 1);
    const auto it = kNamed.find(std::string(text.substr(i + 1, close - i - 1)));
    if (it == kNamed.end()) throw std::invalid_argument(std::string(text));
    out.push_back(it->second);
    i = close;
  }
  return out;
}

// One part of a session: keys typed one at a time, the program handling
// each before the next comes, or pasted, all in one write.
struct Step {
  std::string keys;
  bool paste = false;
};

Step typed(std::string keys) { return {std::move(keys), false}; }
Step pasted(std::string keys) { return {std::move(keys), true}; }

// ------------------------------------------------------------ what shows

// The screen as the user sees it while the program waits, or at the end.
struct Shot {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  int cursor_shape = 0;  // 0: not told (the terminal's own shape)
  int beeps = 0;
  int status = -1;  // -1 while the program runs

  friend bool operator==(const Shot&, const Shot&) = default;
};

std::string describe(const Shot& s) {
  std::ostringstream out;
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    std::string row = s.rows[r];
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) out << "  row " << r << ": \"" << row << "\"\n";
  }
  out << "  cursor " << s.cursor_row << "," << s.cursor_column
      << (s.cursor_visible ? " shown" : " hidden") << " shape "
      << s.cursor_shape << ", " << s.beeps << " beeps, status " << s.status;
  return out.str();
}

int vterm_shape_of(CursorShape shape) {
  switch (shape) {
    case CursorShape::kUnderline: return VTERM_PROP_CURSORSHAPE_UNDERLINE;
    case CursorShape::kHalfBlock: return VTERM_PROP_CURSORSHAPE_BLOCK;
    default: return 0;
  }
}

struct Setting {
  Scene scene;
  int rows = 25;
  int columns = 80;
  bool image = true;
  std::string lang = "C.UTF-8";
  bool utf8 = true;  // the emulator's encoding, else ISO 8859-1
};

// The same session on the simulated PC, after the keys so far: where it
// waits for the next key, or how it ended (with a key for the prompt).  Each
// batch arrives only once the program waits with nothing left to read: a
// key typed by itself, or the keys of a paste together.
Shot on_sim(const Setting& setting,
            const std::vector<std::vector<KeyEvent>>& batches,
            bool answer_key_prompt) {
  SimMachine m;
  m.geometry = {static_cast<std::uint8_t>(setting.columns),
                static_cast<std::uint8_t>(setting.rows)};
  m.screen_geometry();
  for (std::size_t r = 0; r < setting.scene.rows.size(); ++r)
    m.fill_row(static_cast<std::uint8_t>(r), setting.scene.rows[r]);
  m.set_cursor(static_cast<std::uint8_t>(setting.scene.cursor_row),
               static_cast<std::uint8_t>(setting.scene.cursor_column));
  if (setting.image) m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
  for (const std::vector<KeyEvent>& batch : batches) m.type_later(batch);
  if (answer_key_prompt) m.type_later({KeyEvent::Char('x')});
  Shot shot;
  {
    Run run(m);
    try {
      run.start_up(patch_procedure());
    } catch (const SimulatedExit& exit) {
      shot.status = exit.status;
    } catch (const SimulatedKeyboardEmpty&) {
    }
  }
  for (int r = 0; r < setting.rows; ++r)
    shot.rows.push_back(m.screen_row(static_cast<std::uint8_t>(r)));
  shot.cursor_row = m.cursor().row;
  shot.cursor_column = m.cursor().column;
  shot.beeps = m.beeps_on_screen();
  if (shot.status < 0) {
    shot.cursor_visible = m.shape() != CursorShape::kHidden;
    shot.cursor_shape = vterm_shape_of(m.shape());
  }
  return shot;
}

// ------------------------------------------------------------ the fixture

class EditorTerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  // erase: the terminal's erase character, as stty sets it.
  void start(const Setting& setting, cc_t erase = 0x7F) {
    setting_ = setting;
    PtyOptions options;
    options.rows = setting.rows;
    options.columns = setting.columns;
    options.lang = setting.lang;
    options.utf8 = setting.utf8;
    pty_ = std::make_unique<PtySession>(options);
    termios modes = pty_->modes();
    modes.c_cc[VERASE] = erase;
    pty_->set_modes(modes);
    pty_->show(setting.scene);
    modes_before_ = pty_->modes();
    props_before_ = pty_->props();
    if (setting.image) dir_.write("u4c-brit.d64", testing::sample_image());
    pty_->start(dir_.path());
    ASSERT_TRUE(pty_->wait_until([&] { return now(false) == expected(false); }))
        << "the prompt never showed";
  }

  Shot now(bool ended) {
    Shot s;
    if (ended) s.status = pty_->wait_exit();
    s.rows = pty_->screen();
    s.cursor_row = pty_->cursor_row();
    s.cursor_column = pty_->cursor_column();
    const std::string out = pty_->output();
    s.beeps = static_cast<int>(std::count(out.begin(), out.end(), '\a'));
    if (!ended) {
      s.cursor_visible = pty_->props().cursor_visible;
      s.cursor_shape = s.cursor_visible ? pty_->props().cursor_shape : 0;
      if (s.cursor_shape != VTERM_PROP_CURSORSHAPE_UNDERLINE &&
          s.cursor_shape != VTERM_PROP_CURSORSHAPE_BLOCK)
        s.cursor_shape = 0;
    }
    return s;
  }

  Shot expected(bool answer_key_prompt) {
    return on_sim(setting_, pc_keys_, answer_key_prompt);
  }

  // Sends bytes, then waits until the terminal shows what the simulated PC
  // shows after the same keys.
  void send(const std::string& bytes, const std::vector<KeyEvent>& keys,
            const std::string& what) {
    pty_->type(bytes);
    pc_keys_.push_back(keys);
    const Shot want = expected(false);
    if (want.status >= 0) return;  // the run ends: session() looks at the end
    Shot got;
    const bool same = pty_->wait_until([&] {
      got = now(false);
      return got == want;
    });
    EXPECT_TRUE(same) << "after " << what << "\nterminal:\n"
                      << describe(got) << "\nsimulated PC:\n"
                      << describe(want);
  }

  void play(const Step& step) {
    const std::vector<Stroke> keys = strokes(step.keys);
    if (step.paste) {
      std::string bytes;
      std::vector<KeyEvent> pc;
      for (const Stroke& k : keys) {
        bytes += k.terminal;
        pc.push_back(k.pc);
      }
      send(bytes, pc, "the paste of " + step.keys);
      return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
      send(keys[i].terminal, {keys[i].pc},
           "key " + std::to_string(i + 1) + " of " + step.keys);
  }

  // The steps; the last key of the last one ends the line.  A key prompt
  // that follows gets a key.  Returns the end as it shows.
  Shot session(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      play(step);
      if (HasFailure()) break;
    }
    const Shot at_end = expected(false);
    if (at_end.status < 0) {  // waiting at the key prompt
      EXPECT_NE(at_end.rows[static_cast<std::size_t>(at_end.cursor_row)].find(kKeyPrompt),
                std::string::npos);
      pty_->type("x");
    }
    const Shot want = expected(true);
    const Shot got = now(true);
    EXPECT_EQ(got, want) << "at the end\nterminal:\n" << describe(got)
                         << "\nsimulated PC:\n" << describe(want);
    return got;
  }

  std::vector<std::uint8_t> patched_place() {
    const std::vector<std::uint8_t> data = dir_.read("u4c-brit.d64");
    if (data.size() < kPatchOffset + 3) return {};
    return {data.begin() + kPatchOffset, data.begin() + kPatchOffset + 3};
  }

  void expect_patched() {
    EXPECT_EQ(patched_place(), (std::vector<std::uint8_t>{0x00, 0x01, 0x02}));
    EXPECT_EQ(dir_.read("u4c-brit.d64").size(), testing::sample_image().size());
  }

  void expect_untouched() {
    const std::vector<std::uint8_t> image = testing::sample_image();
    EXPECT_EQ(dir_.read("u4c-brit.d64"), image);
  }

  // Modes, cursor visibility and shape, scrolling region and auto-wrap as
  // they were before the run.
  void expect_given_back() {
    EXPECT_TRUE(testing::same_modes(pty_->modes(), modes_before_));
    EXPECT_EQ(pty_->props(), props_before_);
    EXPECT_TRUE(pty_->probe_full_screen_scrolls());
    EXPECT_TRUE(pty_->probe_autowrap());
    EXPECT_EQ(pty_->unread_input(), 0);
  }

  std::string line_row(int row) const {
    return pty_->row(row).substr(kPrompt.size());
  }

  Setting setting_;
  TempDir dir_;
  std::unique_ptr<PtySession> pty_;
  std::vector<std::vector<KeyEvent>> pc_keys_;
  termios modes_before_{};
  testing::TerminalProps props_before_;
};

Scene shell_at(int row) {
  Scene scene;
  for (int r = 0; r < row; ++r) scene.rows.push_back("$ ls " + std::to_string(r));
  scene.rows.push_back("$ quorvelt");
  scene.cursor_row = row + 1;
  return scene;
}

// The prompt stands on row 6 of these sessions.
constexpr int kLineRow = 6;

TEST_F(EditorTerminalSession, OverwriteThenInsertGivesThePathThatIsPatched) {
  start({shell_at(1)});
  // "x" over the third character in overwrite mode; an "r" put in with Ins.
  const Shot end = session({typed("u4x-bit.d64<Home><Right><Right>c"),
                            typed("<Right><Right><Ins>r"), typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.rows[kLineRow], kPrompt + "u4c-brit.d64" +
                                    std::string(80 - kPrompt.size() - 12, ' '));
  expect_patched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, InsertModeShowsABlockAndEndsWithTheMoves) {
  start({shell_at(1)});
  play(typed("abc<Ins>"));
  EXPECT_EQ(pty_->props().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  // Left switches back to overwrite: the next character replaces.
  play(typed("<Left>d<Ins><Home>X<Ins><Del>"));
  EXPECT_EQ(pty_->props().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK)
      << "Del keeps insert mode";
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
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()) + 5);
  play(typed("<C-Left><C-Left><C-Right><C-Right><C-Right>"));
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()) + 14);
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
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()));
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
  const std::size_t before = pty_->output().size();
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  play(pasted(forty));
  const std::size_t paste_bytes = pty_->output().size() - before;
  std::printf("bytes to the terminal for a paste of 40 characters before 12: %zu\n",
              paste_bytes);
  EXPECT_EQ(pty_->row(kLineRow), kPrompt + forty.substr(0, 39));
  EXPECT_EQ(pty_->row(kLineRow + 1).substr(0, 14), "Du4c-brit.d64 ");
  EXPECT_EQ(pty_->cursor_row(), kLineRow + 1);
  EXPECT_EQ(pty_->cursor_column(), 1);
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
  const std::string keys = "1       2       3       4       5       6       7"
                           "       8       9       10      ";
  play(typed("abc<^T>"));
  EXPECT_EQ(pty_->row(24), keys);
  play(typed("<F5><PgUp><Up>"));  // silent, refused, refused
  play(pasted("defghijklmnopqrstuvwxyzabcdefghijklmnopq"));  // over the row end
  EXPECT_EQ(pty_->row(24), keys);
  EXPECT_EQ(pty_->cursor_row(), 23);
  play(typed("<^T>"));
  EXPECT_EQ(pty_->row(24), std::string(80, ' '));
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
  EXPECT_EQ(pty_->row(9).substr(0, 56), full.substr(199));
  // The 256th character, typed at the end and put in at the start.
  play(typed("x<Home><Ins>y"));
  EXPECT_EQ(now(false).beeps, 2);
  EXPECT_EQ(pty_->row(6), kPrompt + full.substr(0, 39));
  play(typed("<Esc>"));
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(pty_->row(r), std::string(80, ' '));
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
  EXPECT_EQ(pty_->cursor_row(), 23);
  EXPECT_EQ(pty_->cursor_column(), 0);
  EXPECT_EQ(pty_->row(24), "$ line 24" + std::string(71, ' '));
  // Backspace goes up a row; what follows wraps down again; Left crosses.
  play(typed("<BS>MN<Left><Left><Left><Del><Right><Right><Right>"));
  EXPECT_EQ(pty_->row(22).substr(76), "jkMN");
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

TEST_F(EditorTerminalSession, EditsSendTheTerminalOnlyWhatChanges) {
  start({shell_at(1)});
  play(typed("u4c-brit.d64-and-more<Home><Right><Right><Right><Right>"));
  // An overwrite in the middle: the echo runs to the end of the line, but
  // only the one cell whose glyph changes reaches the terminal, and the
  // cursor is already where it shows next.
  std::size_t before = pty_->output().size();
  play(typed("B"));
  const std::size_t overwrite = pty_->output().size() - before;
  // A paste of 30 at the end, in two groups: the characters and a line end
  // where they run over the row, nothing else (the cursor, hidden while
  // they are taken, is shown where it stood, and stands where it shows).
  play(typed("<End>"));
  before = pty_->output().size();
  play(pasted("0123456789abcdefghijklmnopqrst"));
  const std::size_t paste = pty_->output().size() - before;
  std::printf("bytes to the terminal: overwrite in the middle %zu, paste of 30 %zu\n",
              overwrite, paste);
  EXPECT_EQ(overwrite, 1u);
  EXPECT_EQ(paste, 30u + 2u);
  EXPECT_EQ(line_row(kLineRow).substr(0, 21), "u4c-Brit.d64-and-more");
  // On the PC the cut leaves the image's name; here the file of the full
  // name is the one patched, and the image beside it stays as it was.
  const std::string long_name = "u4c-Brit.d64-and-more0123456789abcdefghijklmnopqrst";
  dir_.write(long_name, testing::sample_image());
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 0);
  const std::vector<std::uint8_t> got = dir_.read(long_name);
  ASSERT_EQ(got.size(), testing::sample_image().size());
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + kPatchOffset,
                                      got.begin() + kPatchOffset + 3),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x02}));
  expect_untouched();
  expect_given_back();
}

TEST_F(EditorTerminalSession, AfterAStopCellsThatOthersWroteOnAreWrittenAgain) {
  start({shell_at(1)});
  play(typed("abcdef"));
  pty_->send_signal(SIGSTOP);
  ASSERT_TRUE(pty_->wait_stopped());
  // Meanwhile something else writes over the line.
  Scene others;
  others.rows = pty_->screen();
  others.rows.resize(kLineRow + 1);
  others.rows[kLineRow] = kPrompt + "xxxxxx";
  others.cursor_row = pty_->cursor_row();
  others.cursor_column = pty_->cursor_column();
  pty_->show(others);
  pty_->send_signal(SIGCONT);
  pty_->pump(100);
  // The same characters again: the echo from there to the end reaches
  // the terminal whole, though the program wrote these cells before.
  pty_->type("\x1b[H");
  pty_->type("abc");
  EXPECT_TRUE(pty_->wait_for(kPrompt + "abcdef"))
      << pty_->row(kLineRow);
  pty_->type("\x03");
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  EXPECT_EQ(pty_->wait_exit(), 130);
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
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()) + 16);
  const Shot end = session({typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  expect_given_back();
}

}  // namespace
}  // namespace quorvelt
