// quorvelt.exe under wine on a pseudo-terminal with a real terminal emulator
// (libvterm): wine's console draws its screen buffer on the terminal it runs
// in, so each session must leave the cells and cursor that the same session
// leaves on the simulated PC screen, and the terminal as it was.
//
// Wine's console assumes a clear terminal with its cursor at the top left,
// so every session starts there.  Its keys arrive as the terminal's escape
// sequences, which wine turns into console input records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/pty_session.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::PtySession;
using testing::TempDir;

const std::string& kPrompt = testing::kPathPrompt;
const std::string& kKeyPrompt = testing::kKeyPromptText;

// A key as the simulated PC gets it and as the terminal sends it.
struct Typed {
  std::vector<KeyEvent> keys;
  std::string bytes;
};

Typed text(const std::string& s) {
  Typed t{{}, s};
  for (const char c : s) t.keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
  return t;
}

Typed operator+(Typed a, const Typed& b) {
  a.keys.insert(a.keys.end(), b.keys.begin(), b.keys.end());
  a.bytes += b.bytes;
  return a;
}

const Typed kLeft{{KeyEvent::Named(Key::kLeft)}, "\x1b[D"};
const Typed kBackspace{{KeyEvent::Char(0x08)}, "\x7f"};
const Typed kInsert{{KeyEvent::Named(Key::kInsert)}, "\x1b[2~"};
const Typed kEnter = text("\r");

struct Outcome {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_column = 0;
  int status = 0;
};

Outcome on_sim(const Typed& typed, bool key_prompt, bool interrupted = false,
               ScreenGeometry geometry = {80, 25}) {
  SimMachine m;
  m.geometry = geometry;
  m.screen_geometry();  // the screen buffer at that size
  m.type(typed.keys);
  if (interrupted) m.type({KeyEvent::Named(Key::kBreak)});
  if (key_prompt) m.type_later({KeyEvent::Char('x')});
  m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
  Outcome o;
  o.status = testing::run_on(m);
  for (std::uint8_t r = 0; r < geometry.rows; ++r) o.rows.push_back(m.screen_row(r));
  o.cursor_row = m.cursor().row;
  o.cursor_column = m.cursor().column;
  return o;
}

class WineConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  // Until the screen shows shown: the dialogue's question is there.
  void start(testing::PtyOptions options = {}, const std::string& shown = kPrompt) {
    dir_.write("u4c-brit.d64", testing::sample_image());
    pty_ = std::make_unique<PtySession>(std::move(options));
    modes_before_ = pty_->modes();
    props_before_ = pty_->props();
    pty_->start(dir_.path());
    // Wine's console takes a while to start: the prompt tells it is there.
    ASSERT_TRUE(pty_->wait_for(shown, 20000)) << "the dialogue never showed";
    pty_->pump(100);
  }

  Outcome finish() {
    Outcome o;
    o.status = pty_->wait_exit(20000);
    pty_->pump(100);
    o.rows = pty_->screen();
    o.cursor_row = pty_->cursor_row();
    o.cursor_column = pty_->cursor_column();
    return o;
  }

  static void expect_same_screen(const Outcome& real, const Outcome& sim) {
    for (std::size_t r = 0; r < sim.rows.size(); ++r)
      EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
    EXPECT_EQ(real.cursor_row, sim.cursor_row);
    EXPECT_EQ(real.cursor_column, sim.cursor_column);
    EXPECT_EQ(real.status, sim.status);
  }

  // The terminal's modes and the cursor's visibility and shape as before.
  void expect_given_back() {
    EXPECT_TRUE(testing::same_modes(pty_->modes(), modes_before_));
    EXPECT_EQ(pty_->props(), props_before_);
  }

  TempDir dir_;
  std::unique_ptr<PtySession> pty_;
  termios modes_before_{};
  testing::TerminalProps props_before_;
};

TEST_F(WineConsoleSession, DialogueMatchesTheSimulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  // While the line is typed the cursor shows at the end of the prompt.
  EXPECT_TRUE(pty_->props().cursor_visible);
  EXPECT_EQ(pty_->cursor_row(), 4);
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()));
  pty_->type(kEnter.bytes);
  const Outcome real = finish();
  expect_same_screen(real, on_sim(kEnter, false));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.rows[0].substr(0, 9), "WARNING !");
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

TEST_F(WineConsoleSession, EditWithLeftBackspaceAndInsMatchesTheSimulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  // A digit too many rubbed out, then a letter put back in the middle.
  const Typed typed = text("u4c-brt.d644") + kBackspace + kLeft + kLeft + kLeft + kLeft +
                      kLeft + kInsert + text("i") + kEnter;
  const std::string& bytes = typed.bytes;
  const std::size_t enter = bytes.size() - 1;
  pty_->type(bytes.substr(0, enter));
  ASSERT_TRUE(pty_->wait_for(kPrompt + "u4c-brit.d64"));
  pty_->pump(100);
  // Insert mode asks the console for the half block, which wine's console
  // does not pass on to the terminal: the cursor shows, in the terminal's
  // own shape.
  EXPECT_TRUE(pty_->props().cursor_visible);
  EXPECT_EQ(pty_->props().cursor_shape, props_before_.cursor_shape);
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()) + 7);
  pty_->type(bytes.substr(enter));
  const Outcome real = finish();
  expect_same_screen(real, on_sim(typed, false));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.rows[4].substr(kPrompt.size(), 12), "u4c-brit.d64");
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

TEST_F(WineConsoleSession, AnswersAskedAgainScrollTheWindowAboveTheBottomRow) {
  start();
  if (HasFatalFailure()) return;
  // Each answer that is no single item is asked for again, two rows lower,
  // until the window's rows scroll by the console's own scrolling.
  Typed typed;
  for (int i = 0; i < 12; ++i) typed = typed + text("a,b") + kEnter;
  typed = typed + kEnter;
  pty_->type(typed.bytes);
  const Outcome real = finish();
  const Outcome sim = on_sim(typed, false);
  expect_same_screen(real, sim);
  EXPECT_EQ(real.status, 0);
  EXPECT_NE(real.rows[0].substr(0, 9), "WARNING !");  // scrolled away
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

TEST_F(WineConsoleSession, SmallConsoleMatchesTheSimulatedScreenOfItsSize) {
  // 40 columns: the warning lines and the report wrap; 10 rows: the window
  // of rows 1 to 9 scrolls.
  testing::PtyOptions options;
  options.rows = 10;
  options.columns = 40;
  start(options, "brit.d64 )");
  if (HasFatalFailure()) return;
  const Typed typed = text("abc") + kEnter;
  pty_->type(typed.bytes);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt, 20000));
  pty_->pump(100);
  pty_->type("x");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(typed, true, false, {40, 10}));
  EXPECT_EQ(real.status, 53);
  expect_given_back();
}

TEST_F(WineConsoleSession, ReportAndKeyPromptMatchTheSimulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  const Typed typed = text("abc") + kEnter;
  pty_->type(typed.bytes);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt, 20000));
  pty_->pump(100);
  pty_->type("x");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(typed, true));
  EXPECT_EQ(real.status, 53);
  EXPECT_NE(real.rows[6].find("Datei nicht gefunden"), std::string::npos) << real.rows[6];
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
  expect_given_back();
}

TEST_F(WineConsoleSession, PathNoteFollowsOnTheConsoleGivenBack) {
  // Standard error on the console too: the screen is the simulated PC's up
  // to the key prompt, and the note comes below it once all is given back.
  testing::PtyOptions options;
  options.stderr_on_terminal = true;
  start(options);
  if (HasFatalFailure()) return;
  const Typed typed = text("abc") + kEnter;
  pty_->type(typed.bytes);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt, 20000));
  pty_->pump(100);
  pty_->type("x");
  const Outcome real = finish();
  const Outcome sim = on_sim(typed, true);
  EXPECT_EQ(real.status, 53);
  for (int r = 0; r < sim.cursor_row; ++r) EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
  std::string note = "quorvelt: Z:" + dir_.path().string() +
                     "\\abc: The system cannot find the file specified";
  for (char& c : note)
    if (c == '/') c = '\\';
  // However long the folder's path (TMPDIR), the note wraps at the width.
  constexpr std::size_t kWidth = 80;
  const int note_rows = static_cast<int>((note.size() + kWidth - 1) / kWidth);
  std::string shown;
  for (int r = sim.cursor_row; r < sim.cursor_row + note_rows && r < 25; ++r) {
    std::string row = real.rows[r];
    row.resize(kWidth, ' ');
    shown += row;
  }
  EXPECT_EQ(shown.substr(0, note.size()), note);
  EXPECT_EQ(real.cursor_row, sim.cursor_row + note_rows);
  EXPECT_EQ(real.cursor_column, 0);
  expect_given_back();
}

TEST_F(WineConsoleSession, CtrlCWhileTheLineIsTypedInterrupts) {
  start();
  if (HasFatalFailure()) return;
  // Ctrl+C reaches wine as the terminal's SIGINT, and the program as the
  // console's Ctrl+C event: the break key while the line input waits, then
  // the key prompt.
  const Typed typed = text("abc");
  pty_->type(typed.bytes);
  ASSERT_TRUE(pty_->wait_for(kPrompt + "abc"));
  pty_->pump(100);
  pty_->type("\x03");
  EXPECT_TRUE(pty_->wait_for(kKeyPrompt, 20000)) << pty_->row(4);
  pty_->pump(100);
  pty_->type("x");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(typed, true, true));
  EXPECT_EQ(real.status, 130);
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
  expect_given_back();
}

TEST_F(WineConsoleSession, CtrlCAtTheKeyPromptIsAKey) {
  // Ctrl+C at the key prompt is a key like any other: the run ends with the
  // report's code, not with the break's 130.
  start();
  if (HasFatalFailure()) return;
  const Typed typed = text("abc") + kEnter;
  pty_->type(typed.bytes);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt, 20000));
  pty_->pump(100);
  pty_->type("\x03");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(typed, true));
  EXPECT_EQ(real.status, 53);
  expect_given_back();
}

TEST_F(WineConsoleSession, ConIsTheConsole) {
  // CON, in any folder and with any extension, is Windows' console: the
  // three bytes go to the screen, and the run ends normally.
  for (const char* answer : {"con", "sub\\CON.d64"}) {
    start();
    if (HasFatalFailure()) return;
    pty_->type(std::string(answer) + "\r");
    const Outcome real = finish();
    EXPECT_EQ(real.status, 0) << answer;
    EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
    expect_given_back();
    pty_.reset();
  }
}

}  // namespace
}  // namespace quorvelt
