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

#include "files/path_rules.h"
#include "platform/sim/sim_machine.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/keys.h"
#include "support/pty_session.h"
#include "support/sim_run.h"
#include "support/sim_session.h"
#include "windows/wine_environment.h"

namespace quorvelt {
namespace {

using testing::PtySession;
using testing::TempDir;

const std::string& kPrompt = testing::kPathPrompt;
const std::string& kKeyPrompt = testing::kKeyPromptText;

using Outcome = testing::Shot;

// The keys of a session in the tests' notation (support/keys.h): the
// terminal's bytes for wine's console, the PC's keys for the simulated PC.
Outcome on_sim(const std::string& keys, bool key_prompt, bool interrupted = false,
               ScreenGeometry geometry = {80, 25}) {
  testing::SimSession session;
  session.size = geometry;
  session.typed = testing::pc_keys(keys);
  if (interrupted) session.typed.push_back(KeyEvent::Named(Key::kBreak));
  session.answer_key_prompt = key_prompt;
  return testing::on_sim(session);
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

  // Types the answer, then a key at the key prompt that its report
  // brings, and waits for the end.
  Outcome answer_then_key(const std::string& typed) {
    pty_->type(testing::terminal_bytes(typed));
    EXPECT_TRUE(pty_->wait_for(kKeyPrompt, 20000)) << "no key prompt";
    pty_->pump(100);
    pty_->type("x");
    return finish();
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
  pty_->type(testing::terminal_bytes("<Enter>"));
  const Outcome real = finish();
  expect_same_screen(real, on_sim("<Enter>", false));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.rows[0].substr(0, 9), "WARNING !");
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

TEST_F(WineConsoleSession, EditWithLeftBackspaceAndInsMatchesTheSimulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  // A digit too many rubbed out, then a letter put back in the middle.
  const std::string typed = "u4c-brt.d644<BS><Left><Left><Left><Left><Left><Ins>i<Enter>";
  const std::string bytes = testing::terminal_bytes(typed);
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

// The console gives a character that code page 437 lacks as a key with that
// character: dropped, and the line goes on without it, as on the PC.
TEST_F(WineConsoleSession, CharacterThatCodePage437LacksIsDropped) {
  start();
  if (HasFatalFailure()) return;
  pty_->type(
      "u4c-\xe2\x82\xac"
      "brit.d64");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "u4c-brit.d64"));
  pty_->type("\r");
  const Outcome real = finish();
  expect_same_screen(real, on_sim("u4c-brit.d64<Enter>", false));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

TEST_F(WineConsoleSession, AnswersAskedAgainScrollTheWindowAboveTheBottomRow) {
  start();
  if (HasFatalFailure()) return;
  // Each answer that is no single item is asked for again, two rows lower,
  // until the window's rows scroll by the console's own scrolling.
  std::string typed;
  for (int i = 0; i < 12; ++i) typed += "a,b<Enter>";
  typed += "<Enter>";
  pty_->type(testing::terminal_bytes(typed));
  const Outcome real = finish();
  const Outcome sim = on_sim(typed, false);
  expect_same_screen(real, sim);
  EXPECT_EQ(real.status, 0);
  EXPECT_NE(real.rows[0].substr(0, 9), "WARNING !");  // scrolled away
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

// 40 columns: the warning lines and the report wrap; 10 rows: the window
// of rows 1 to 9 scrolls.  A console of 1 or 2 rows keeps no bottom row:
// its window is the whole console, and the report's line ends scroll all of
// it.
TEST_F(WineConsoleSession, SmallConsoleMatchesTheSimulatedScreenOfItsSize) {
  for (const ScreenGeometry size :
       {ScreenGeometry{40, 10}, ScreenGeometry{80, 2}, ScreenGeometry{80, 1}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    testing::PtyOptions options;
    options.rows = size.rows;
    options.columns = size.columns;
    start(options, "brit.d64 )");
    if (HasFatalFailure()) return;
    const std::string typed = "abc<Enter>";
    const Outcome real = answer_then_key(typed);
    expect_same_screen(real, on_sim(typed, true, false, size));
    EXPECT_EQ(real.status, 53);
    expect_given_back();
  }
}

TEST_F(WineConsoleSession, ReportAndKeyPromptMatchTheSimulatedScreen) {
  start();
  if (HasFatalFailure()) return;
  const std::string typed = "abc<Enter>";
  const Outcome real = answer_then_key(typed);
  expect_same_screen(real, on_sim(typed, true));
  EXPECT_EQ(real.status, 53);
  EXPECT_NE(real.rows[6].find("Datei nicht gefunden"), std::string::npos) << real.rows[6];
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
  expect_given_back();
}

// The note as wine's console shows it from row first on: wrapped at the
// width, however long the folder's path (TMPDIR).
std::string shown_from(const Outcome& real, int first, std::size_t length) {
  constexpr std::size_t kWidth = 80;
  std::string shown;
  for (int r = first; r < 25 && shown.size() < length; ++r) {
    std::string row = real.rows[r];
    row.resize(kWidth, ' ');
    shown += row;
  }
  return shown.substr(0, length);
}

int rows_of(const std::string& text) { return static_cast<int>((text.size() + 79) / 80); }

std::string windows_note(const TempDir& dir, const std::string& name, const std::string& why) {
  return "quorvelt: " + testing::windows_path(dir.path()) + "\\" + name + ": " + why;
}

// wine started from a terminal is the only process on the console it makes
// there, as quorvelt.exe is in a window of its own that Explorer opened and
// closes with it: the note comes before the key prompt, where it is read
// before the window goes, and not again at the end.  Started by cmd, the
// console is shared, and stays: the note comes below the key prompt once
// all is given back.
TEST_F(WineConsoleSession, NoteBeforeTheKeyPromptOnlyOnAConsoleOfItsOwn) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "started by cmd" : "on a console of its own");
    const std::vector<std::string> command = testing::program_command();
    if (shared) testing::set_program_command({command[0], "cmd", "/c", command[1]});
    testing::PtyOptions options;
    options.stderr_on_terminal = true;
    start(options);
    testing::set_program_command(command);
    if (HasFatalFailure()) return;
    const std::string typed = "abc<Enter>";
    const Outcome real = answer_then_key(typed);
    const Outcome sim = on_sim(typed, true);
    EXPECT_EQ(real.status, 53);
    const std::string note = windows_note(dir_, "abc", "The system cannot find the file specified");
    // The report, a row left empty, the key prompt on the last row that
    // the simulated PC writes.
    const int key_row = sim.cursor_row - 1;
    const int below_report = key_row - 1;
    for (int r = 0; r < below_report; ++r) EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
    if (shared) {
      EXPECT_EQ(real.rows[below_report], sim.rows[below_report]);
      EXPECT_EQ(real.rows[key_row], sim.rows[key_row]);
      EXPECT_EQ(shown_from(real, sim.cursor_row, note.size()), note);
    } else {
      // The note right below the report, then the row left empty and the
      // key prompt; nothing follows the key.
      EXPECT_EQ(shown_from(real, below_report, note.size()), note);
      EXPECT_EQ(real.rows[below_report + rows_of(note)], sim.rows[below_report]);
      EXPECT_EQ(real.rows[key_row + rows_of(note)], sim.rows[key_row]);
    }
    EXPECT_EQ(real.cursor_row, sim.cursor_row + rows_of(note));
    EXPECT_EQ(real.cursor_column, 0);
    expect_given_back();
    pty_.reset();
  }
}

// Explorer starts a program with the path of the file dropped on it as its
// one argument: the dialogue runs as always, the answer holding that path
// as though typed, and Enter patches that file.  A long name that the DOS
// rules refuse is there by its short form.
TEST_F(WineConsoleSession, DroppedPathIsTheAnswerAndEnterPatchesIt) {
  struct Case {
    const char* file;
    bool long_form_kept;  // where the folder's path keeps the rules
  };
  for (const Case c : {Case{"u4c-brit.d64", true}, Case{"ultima-four-britannia.d64", false}}) {
    SCOPED_TRACE(c.file);
    dir_.write(c.file, testing::sample_image());
    const std::string dropped = testing::windows_path(dir_.path()) + "\\" + c.file;
    const std::vector<std::string> command = testing::program_command();
    testing::set_program_command({command[0], command[1], dropped});
    start();
    testing::set_program_command(command);
    if (HasFatalFailure()) return;
    // The answer behind the prompt, wrapped at the width, the cursor behind
    // it as behind typed text.
    std::string rows = pty_->row(4) + pty_->row(5);
    rows.erase(rows.find_last_not_of(' ') + 1);
    const std::string answer = rows.substr(kPrompt.size());
    // The folders' own path may break the rules too (a long TMPDIR): then
    // the short form is the answer throughout.
    if (c.long_form_kept && !broken_path_rule(dropped)) {
      EXPECT_EQ(answer, dropped);
    } else {
      EXPECT_EQ(answer.find("ultima-four"), std::string::npos) << answer;
      EXPECT_TRUE(answer.ends_with(".D64") || answer.ends_with(".d64")) << answer;
    }
    EXPECT_EQ(pty_->cursor_row(), 4 + static_cast<int>(rows.size() / 80));
    EXPECT_EQ(pty_->cursor_column(), static_cast<int>(rows.size() % 80));
    pty_->type("\r");
    const Outcome real = finish();
    EXPECT_EQ(real.status, 0);
    EXPECT_EQ(dir_.read(c.file), testing::patched(testing::sample_image()));
    // Only that file.
    if (!c.long_form_kept) {
      EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
    }
    expect_given_back();
    pty_.reset();
  }
}

// A path that cannot be the answer (not there, and with a name that the
// DOS rules refuse, so without a short form) leaves the line empty, and
// the English line says why, in front of the run's own.
TEST_F(WineConsoleSession, DroppedPathThatCannotBeTheAnswerLeavesItEmptyAndTheNoteSaysWhy) {
  const std::string dropped = testing::windows_path(dir_.path()) + "\\not-there-at-all.d64";
  const std::vector<std::string> command = testing::program_command();
  testing::set_program_command({command[0], command[1], dropped});
  testing::PtyOptions options;
  options.stderr_on_terminal = true;
  start(options);
  testing::set_program_command(command);
  if (HasFatalFailure()) return;
  EXPECT_EQ(pty_->row(4).substr(kPrompt.size()), std::string(80 - kPrompt.size(), ' '));
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()));
  const Outcome real = answer_then_key("abc<Enter>");
  EXPECT_EQ(real.status, 53);
  const std::string lead =
      "quorvelt: " + dropped +
      ": Not put in the answer, which begins empty: The system cannot find the file specified";
  const std::string note = windows_note(dir_, "abc", "The system cannot find the file specified");
  EXPECT_EQ(shown_from(real, 7, lead.size()), lead);
  EXPECT_EQ(shown_from(real, 7 + rows_of(lead), note.size()), note);
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::sample_image());
  expect_given_back();
}

TEST_F(WineConsoleSession, CtrlCWhileTheLineIsTypedInterrupts) {
  start();
  if (HasFatalFailure()) return;
  // Ctrl+C reaches wine as the terminal's SIGINT, and the program as the
  // console's Ctrl+C event: the break key while the line input waits, then
  // the key prompt.
  const std::string typed = "abc";
  pty_->type(testing::terminal_bytes(typed));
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
  const std::string typed = "abc<Enter>";
  pty_->type(testing::terminal_bytes(typed));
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
