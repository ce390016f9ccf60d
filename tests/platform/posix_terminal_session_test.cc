// The built binary on a pseudo-terminal with a real terminal emulator: each
// session must leave the same cells and cursor as the same session on the
// simulated PC screen, and give the terminal back as it found it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/sim_machine.h"
#include "support/binary_run.h"
#include "support/pty_session.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::Scene;
using testing::TempDir;

// The word is split after \x81 because a hex escape takes every hex digit that follows: in one
// piece, the c of "cken" would be read as part of the number.
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\x81" "cken";
const std::string kPrompt = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? ";

// One script for both sides: on_sim() plays it on the simulated PC and run() on the real binary,
// so the two outcomes can be compared field by field.
struct Session {
  Scene scene;
  // An answer without a text of its own in wait_before is typed once kPrompt shows, so an empty
  // wait_before suits a session with one question.
  std::vector<std::string> answers;  // typed one after the other, each once
                                     // the screen shows the text before it
  std::vector<std::string> wait_before;
  // The run is expected to stop at kKeyPrompt; both sides then get an x to go on.
  bool key_prompt = false;
  bool image = true;
};

struct Outcome {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_column = 0;
  int status = 0;
};

// Nothing here waits for the screen: all input is queued before run_on() starts, and the rows and
// the cursor are read once it has returned.
Outcome on_sim(const Session& s, bool stdout_redirected = false) {
  SimMachine m;
  for (std::size_t r = 0; r < s.scene.rows.size(); ++r)
    m.fill_row(static_cast<std::uint8_t>(r), s.scene.rows[r]);
  m.set_cursor(static_cast<std::uint8_t>(s.scene.cursor_row),
               static_cast<std::uint8_t>(s.scene.cursor_column));
  if (stdout_redirected) m.redirect_stdout();
  for (const std::string& a : s.answers) m.type_text(a);
  if (s.key_prompt) m.type_later({KeyEvent::Char('x')});
  if (s.image) m.add_file("./u4c-brit.d64", testing::sample_image());
  Outcome o;
  o.status = testing::run_on(m);
  for (std::uint8_t r = 0; r < 25; ++r) o.rows.push_back(m.screen_row(r));
  o.cursor_row = m.cursor().row;
  o.cursor_column = m.cursor().column;
  return o;
}

class TerminalSession : public ::testing::Test {
 protected:
  // The order matters: the scene is shown first, then modes and properties are noted, and only
  // then does the binary start. Noted later, they could already be the program's own, and
  // expect_given_back() would compare them with themselves. The image must also be in the folder
  // before the program looks for it.
  void start(const Session& s, PtyOptions options = {}) {
    pty_ = std::make_unique<PtySession>(std::move(options));
    pty_->show(s.scene);
    modes_before_ = pty_->modes();
    props_before_ = pty_->props();
    if (s.image) dir_.write("u4c-brit.d64", testing::sample_image());
    pty_->start(dir_.path());
  }

  Outcome run(const Session& s, PtyOptions options = {}) {
    start(s, std::move(options));
    for (std::size_t i = 0; i < s.answers.size(); ++i) {
      const std::string& wait =
          i < s.wait_before.size() ? s.wait_before[i] : kPrompt;
      // EXPECT and not ASSERT, here and below, since a fatal assertion can only be used in a
      // function that returns void.
      EXPECT_TRUE(pty_->wait_for(wait)) << "never showed: " << wait;
      pty_->type(s.answers[i]);
    }
    if (s.key_prompt) {
      EXPECT_TRUE(pty_->wait_for(kKeyPrompt));
      pty_->type("x");
    }
    return finish();
  }

  // The exit is awaited first, so that rows and cursor are the final ones and not those of a
  // program still writing.
  Outcome finish() {
    Outcome o;
    o.status = pty_->wait_exit();
    o.rows = pty_->screen();
    o.cursor_row = pty_->cursor_row();
    o.cursor_column = pty_->cursor_column();
    return o;
  }

  // Modes, cursor visibility and shape, scrolling region and auto-wrap as
  // they were before the run.
  void expect_given_back() {
    EXPECT_TRUE(testing::same_modes(pty_->modes(), modes_before_));
    EXPECT_EQ(pty_->props(), props_before_);
    EXPECT_TRUE(pty_->probe_full_screen_scrolls());
    EXPECT_TRUE(pty_->probe_autowrap());
  }

  // Walks the rows of sim, 25 from on_sim(), so real must have at least as many. The exit status
  // is compared too.
  static void expect_same_screen(const Outcome& real, const Outcome& sim) {
    for (std::size_t r = 0; r < sim.rows.size(); ++r)
      EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
    EXPECT_EQ(real.cursor_row, sim.cursor_row);
    EXPECT_EQ(real.cursor_column, sim.cursor_column);
    EXPECT_EQ(real.status, sim.status);
  }

  // Declared before pty_ and so destroyed after it: the folder outlasts the session started in it.
  TempDir dir_;
  std::unique_ptr<PtySession> pty_;
  termios modes_before_{};
  testing::TerminalProps props_before_;
};

Scene shell_at(int row, int column = 0) {
  Scene scene;
  for (int r = 0; r < row; ++r) scene.rows.push_back("$ line " + std::to_string(r));
  scene.rows.push_back("$ ");
  scene.cursor_row = row;
  scene.cursor_column = column;
  return scene;
}

TEST_F(TerminalSession, DialogueMatchesTheSimulatedScreen) {
  Session s{shell_at(2), {"\r"}, {}, false, true};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.status, 0);
  // The prompt stands four rows below the starting row 2. It has 41 characters, so 39 blanks must
  // follow: the empty answer leaves no mark.
  EXPECT_EQ(real.rows[6], kPrompt + std::string(80 - kPrompt.size(), ' '));
  expect_given_back();
}

TEST_F(TerminalSession, ErrorReportAndKeyPromptMatchTheSimulatedScreen) {
  Session s{shell_at(3), {"abc\r"}, {}, true, false};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  // Without the image and with "abc" as the answer the run ends with 53, file not found. From row
  // 3 the prompt comes to row 7, the report to 9 and the key prompt to 11, with the cursor left
  // one row below.
  EXPECT_EQ(real.status, 53);
  EXPECT_EQ(real.rows[9].substr(0, 20), "Datei nicht gefunden");
  EXPECT_EQ(real.rows[11].substr(0, kKeyPrompt.size()), kKeyPrompt);
  EXPECT_EQ(real.cursor_row, 12);
  expect_given_back();
}

TEST_F(TerminalSession, CorrectionMatchesTheSimulatedScreen) {
  // Text behind the closing quote makes the first answer invalid. The second waits for the request
  // to correct it, which tells the repeated question from the first.
  Session s{shell_at(0), {"\"a\"b\r", "\r"}, {kPrompt, "Korrigieren Sie die Eingabe"},
            false, true};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.rows[5], std::string(80, ' '));
  EXPECT_EQ(real.rows[6].substr(0, 27), "Korrigieren Sie die Eingabe");
  expect_given_back();
}

TEST_F(TerminalSession, BreakAfterAbcMatchesTheSimulatedScreen) {
  Session s{shell_at(1), {"abc\x03"}, {}, true, true};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.status, 130);
  // The 17 characters behind the prompt are the 3 of abc and the 14 of *Unterbrochen*.
  EXPECT_EQ(real.rows[5].substr(0, kPrompt.size() + 17),
            kPrompt + "abc*Unterbrochen*");
  EXPECT_EQ(real.rows[6].substr(0, kKeyPrompt.size()), kKeyPrompt);
  expect_given_back();
}

TEST_F(TerminalSession, StartOnTheBottomRowKeepsItAndMatchesTheSimulatedScreen) {
  Scene scene;
  for (int r = 0; r < 25; ++r) scene.rows.push_back("line " + std::to_string(r));
  scene.cursor_row = 24;
  scene.cursor_column = 7;
  Session s{scene, {"abc\r"}, {}, true, false};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.rows[24].substr(0, 8), "line 24 ");
  expect_given_back();
}

TEST_F(TerminalSession, KeysTypedBeforeTheCursorAnswerAreKept) {
  PtyOptions options;
  options.typed_before_answer = "abc\r";
  // The session has no answers because the terminal itself sends abc ahead of its cursor answer.
  // Were these keys lost, the key prompt would never come and the wait below would fail.
  Session s{shell_at(4), {}, {}, true, false};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  const Outcome real = finish();
  Session same = s;
  same.answers = {"abc\r"};
  expect_same_screen(real, on_sim(same));
  expect_given_back();
}

TEST_F(TerminalSession, SilentTerminalCostsOneShortWaitAndStartsOnTheBottomRow) {
  PtyOptions options;
  options.answer_cursor_query = false;
  // The scene starts on row 24, where the program is expected to place itself when no cursor
  // answer comes; only so can both screens agree.
  Scene scene = shell_at(24);
  Session s{scene, {"\r"}, {}, false, true};
  const auto begin = std::chrono::steady_clock::now();
  const Outcome real = run(s, options);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, std::chrono::seconds(3));
  expect_same_screen(real, on_sim(s));
  expect_given_back();
}

TEST_F(TerminalSession, SigtermGivesTheTerminalBackAndDiesBySigterm) {
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("ab");
  pty_->pump(100);
  pty_->send_signal(SIGTERM);
  // A death by signal is reported as 128 plus its number, 143 for SIGTERM; an ordinary exit with
  // another code fails here.
  EXPECT_EQ(pty_->wait_exit(), 128 + SIGTERM);
  expect_given_back();
}

TEST_F(TerminalSession, SigintDuringTheLineInputIsTheBreak) {
  Session s{shell_at(1), {}, {}, true, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc");
  pty_->pump(100);
  pty_->send_signal(SIGINT);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  const Outcome real = finish();
  Session same = s;
  // The signal must end like a typed Ctrl+C, so the simulated run gets the byte 0x03 in its place.
  same.answers = {"abc\x03"};
  expect_same_screen(real, on_sim(same));
  expect_given_back();
}

TEST_F(TerminalSession, ContinuedAfterAStopTakesTheKeyboardAgain) {
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  // SIGSTOP cannot be caught, so the program has no chance to restore the modes itself; the test
  // does that in the shell's place.
  pty_->send_signal(SIGSTOP);
  ASSERT_TRUE(pty_->wait_stopped());
  // As a shell does while the job is stopped.
  pty_->set_modes(modes_before_);
  pty_->send_signal(SIGCONT);
  pty_->pump(200);
  // Both bits must be off again after SIGCONT, though the program's own settings were overwritten
  // while it was stopped.
  EXPECT_EQ(pty_->modes().c_lflag & (ICANON | ECHO), 0u);
  pty_->type("\r");
  EXPECT_EQ(finish().status, 0);
  expect_given_back();
}

TEST_F(TerminalSession, RedirectedOutputGetsTheDialogueAndTheScreenOnlyTheEcho) {
  PtyOptions options;
  options.stdout_file = "out.txt";
  Session s{shell_at(3), {}, {}, false, false};
  start(s, options);
  // A fixed pause instead of wait_for(): the prompt goes to out.txt and never shows on the screen.
  // For the same reason the session lists no answers and run() is not used.
  pty_->pump(300);
  pty_->type("abc\r");
  const Outcome real = finish();
  EXPECT_EQ(real.status, 53);
  const auto bytes = dir_.read("out.txt");
  const std::string out(bytes.begin(), bytes.end());
  // The 5 added characters are abc, CR and LF: the file holds the answer right behind the
  // dialogue, while the screen shows it on row 3 alone.
  EXPECT_EQ(out.substr(0, testing::dialogue_head().size() + 5),
            testing::dialogue_head() + "abc\r\n");
  EXPECT_NE(out.find("Datei nicht gefunden in Modul QUORVELT"), std::string::npos);
  EXPECT_EQ(real.rows[3].substr(0, 6), "abc   ");
  EXPECT_EQ(real.cursor_row, 4);
  Session same = s;
  same.answers = {"abc\r"};
  expect_same_screen(real, on_sim(same, true));
  expect_given_back();
}

}  // namespace
}  // namespace quorvelt
