// The built binary on a pseudo-terminal with a real terminal emulator: each
// session must leave the same cells and cursor as the same session on the
// simulated PC screen, and give the terminal back as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/sim/sim_machine.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/keys.h"
#include "support/pty_session.h"
#include "support/sim_run.h"
#include "support/sim_session.h"

namespace quorvelt {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::Scene;
using testing::TempDir;

const std::string& kKeyPrompt = testing::kKeyPromptText;
const std::string& kPrompt = testing::kPathPrompt;

struct Session {
  Scene scene;
  std::vector<std::string> answers;  // typed one after the other, each once
                                     // the screen shows the text before it
  std::vector<std::string> wait_before;
  bool key_prompt = false;
  bool image = true;
};

using Outcome = testing::Shot;

// The session on the simulated PC: each answer typed ahead, as the
// terminal got it.
Outcome on_sim(const Session& s, bool stdout_redirected = false,
               const std::string* stdin_bytes = nullptr, ScreenGeometry geometry = {80, 25}) {
  testing::SimSession session;
  session.size = geometry;
  session.scene = s.scene;
  session.image = s.image;
  for (const std::string& a : s.answers) {
    const std::vector<KeyEvent> keys = testing::pc_keys(a);
    session.typed.insert(session.typed.end(), keys.begin(), keys.end());
  }
  session.answer_key_prompt = s.key_prompt;
  if (stdin_bytes != nullptr) session.stdin_bytes = *stdin_bytes;
  session.stdout_redirected = stdout_redirected;
  return testing::on_sim(session);
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  // Until the program has the keyboard in raw mode: keys typed from then on
  // reach it unseen and untranslated.
  void wait_raw() {
    for (int i = 0; i < 500 && (pty_->modes().c_lflag & ICANON) != 0; ++i) pty_->pump(10);
    ASSERT_EQ(pty_->modes().c_lflag & ICANON, 0u);
  }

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
      const std::string& wait = i < s.wait_before.size() ? s.wait_before[i] : kPrompt;
      EXPECT_TRUE(pty_->wait_for(wait)) << "never showed: " << wait;
      pty_->type(s.answers[i]);
    }
    if (s.key_prompt) {
      EXPECT_TRUE(pty_->wait_for(kKeyPrompt));
      pty_->type("x");
    }
    return finish();
  }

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

  static void expect_same_screen(const Outcome& real, const Outcome& sim) {
    for (std::size_t r = 0; r < sim.rows.size(); ++r)
      EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
    EXPECT_EQ(real.cursor_row, sim.cursor_row);
    EXPECT_EQ(real.cursor_column, sim.cursor_column);
    EXPECT_EQ(real.status, sim.status);
  }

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
  Session s{shell_at(2, 2), {"\r"}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->pump(50);
  // While a line is typed the cursor shows, a thin underline.
  EXPECT_TRUE(pty_->props().cursor_visible);
  EXPECT_EQ(pty_->props().cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(pty_->cursor_row(), 6);
  EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()));
  pty_->type("\r");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.rows[2].substr(0, 11), "$ WARNING !");
  EXPECT_EQ(real.rows[6], kPrompt + std::string(80 - kPrompt.size(), ' '));
  // Every row the dialogue passes ends with a line feed, the empty one too:
  // a terminal that wraps its rows anew on a resize (foot) drops a row
  // that was only passed by cursor addressing.
  EXPECT_NE(pty_->output().find("image !!\r\n\r\nPath to disk image of U4 britannia disk\r\n("),
            std::string::npos)
      << ::testing::PrintToString(pty_->output());
  expect_given_back();
}

TEST_F(TerminalSession, ErrorReportAndKeyPromptMatchTheSimulatedScreen) {
  Session s{shell_at(3), {"abc\r"}, {}, true, false};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.status, 53);
  EXPECT_EQ(real.rows[9].substr(0, 20), "Datei nicht gefunden");
  EXPECT_EQ(real.rows[11].substr(0, kKeyPrompt.size()), kKeyPrompt);
  EXPECT_EQ(real.cursor_row, 12);
  expect_given_back();
}

TEST_F(TerminalSession, PathNoteFollowsOnTheTerminalGivenBack) {
  // The same session with standard error on the terminal: the screen is the
  // simulated PC's up to the key prompt, and the note comes below it, in the
  // terminal's own modes, once everything is given back.
  Session s{shell_at(3), {"abc\r"}, {}, true, false};
  PtyOptions options;
  options.stderr_on_terminal = true;
  const Outcome real = run(s, options);
  const Outcome sim = on_sim(s);
  EXPECT_EQ(real.status, 53);
  for (int r = 0; r <= 11; ++r) EXPECT_EQ(real.rows[r], sim.rows[r]) << "row " << r;
  EXPECT_EQ(real.rows[12].substr(0, 28), "quorvelt: abc: No such file ");
  EXPECT_EQ(real.cursor_row, 13);
  EXPECT_EQ(real.cursor_column, 0);
  expect_given_back();
}

TEST_F(TerminalSession, TypedControlBytesShowTheirGlyphsAndCtrlJIsNotEnter) {
  Session s{shell_at(2), {"a\x01\x19\x04\nb\r"}, {}, true, false};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.rows[6].substr(kPrompt.size(), 6),
            "a\x01\x19\x04"
            "b ");
  expect_given_back();
}

TEST_F(TerminalSession, SmallTerminalMatchesTheSimulatedScreenOfItsSize) {
  // 40 columns: the warning lines and the report wrap; 10 rows: the window
  // of rows 1 to 9 scrolls.
  PtyOptions options;
  options.rows = 10;
  options.columns = 40;
  Session s{shell_at(6), {"abc\r"}, {}, true, false};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for("brit.d64 )"));
  pty_->pump(100);
  pty_->type("abc\r");
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(s, false, nullptr, {40, 10}));
  EXPECT_EQ(real.status, 53);
  EXPECT_EQ(real.rows[4], "Datei nicht gefunden in Modul QUORVELT a");
  EXPECT_EQ(real.rows[5].substr(0, 10), "n Adresse ");
  EXPECT_EQ(real.rows[7].substr(0, kKeyPrompt.size()), kKeyPrompt);
  EXPECT_EQ(real.cursor_row, 8);
  expect_given_back();
}

TEST_F(TerminalSession, AsciiLocaleShowsPlainLetters) {
  PtyOptions options;
  options.lang = "C";
  Session s{shell_at(2), {"abc\r"}, {}, true, false};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc\r");
  ASSERT_TRUE(pty_->wait_for("Beliebige Taste zum Fortsetzen drucken"));
  pty_->type("x");
  EXPECT_EQ(finish().status, 53);
  expect_given_back();
}

TEST_F(TerminalSession, CorrectionMatchesTheSimulatedScreen) {
  Session s{shell_at(0), {"\"a\"b\r", "\r"}, {kPrompt, "Korrigieren Sie die Eingabe"}, false, true};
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
  EXPECT_EQ(real.rows[5].substr(0, kPrompt.size() + 17), kPrompt + "abc*Unterbrochen*");
  EXPECT_EQ(real.rows[6].substr(0, kKeyPrompt.size()), kKeyPrompt);
  expect_given_back();
}

TEST_F(TerminalSession, LongLineAndABreakTextPastTheRowsEndMatchTheSimulatedScreen) {
  // The prompt and the typed line fill a row and 70 cells of the next: the
  // break text starts at column 71 and wraps as well.
  std::string typed;
  for (std::size_t i = 0; i < 150 - kPrompt.size(); ++i)
    typed.push_back(static_cast<char>('a' + i % 26));
  Session s{shell_at(1), {typed + "\x03"}, {}, true, true};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.rows[6].substr(70), "*Unterbroc");
  EXPECT_EQ(real.rows[7].substr(0, 4), "hen*");
  EXPECT_EQ(real.rows[8].substr(0, kKeyPrompt.size()), kKeyPrompt);
  EXPECT_EQ(real.cursor_row, 9);
  expect_given_back();
}

TEST_F(TerminalSession, FunctionKeyLineOnTheBottomRowIsClearedAtTheEnd) {
  Session s{shell_at(2), {"\x14", "\r"}, {kPrompt, "1       2       3"}, false, true};
  const Outcome real = run(s);
  expect_same_screen(real, on_sim(s));
  EXPECT_EQ(real.rows[24], std::string(80, ' '));
  expect_given_back();
}

TEST_F(TerminalSession, KeyPromptDropsKeysTypedBeforeItAndTakesASequenceWhole) {
  Session s{shell_at(2), {}, {}, false, false};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc\rq");
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  EXPECT_EQ(pty_->wait_exit(300), -1) << "the q typed ahead ended the wait";
  pty_->type("\x1b[1;5A");  // Ctrl+Up: one key of six bytes
  EXPECT_EQ(pty_->wait_exit(), 53);
  EXPECT_EQ(pty_->unread_input(), 0) << "bytes of the key left for the shell";
  expect_given_back();
}

TEST_F(TerminalSession, InputFromAFileIsEchoedOnTheTerminal) {
  const std::string input = "abc\r";
  dir_.write("in.txt", {input.begin(), input.end()});
  PtyOptions options;
  options.stdin_file = "in.txt";
  Session s{shell_at(5), {}, {}, false, false};
  start(s, options);
  const Outcome real = finish();
  EXPECT_EQ(real.status, 53);
  EXPECT_EQ(real.rows[9], kPrompt + "abc" + std::string(80 - kPrompt.size() - 3, ' '));
  expect_same_screen(real, on_sim(s, false, &input));
  expect_given_back();
}

TEST_F(TerminalSession, TypingAtTheEndOfTheLineCostsOneBytePerKey) {
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->pump(50);
  const std::size_t before = pty_->output().size();
  std::string typed;
  for (char c : std::string("typing-at-the-end")) {
    typed.push_back(c);
    pty_->type(std::string(1, c));
    ASSERT_TRUE(pty_->wait_for(kPrompt + typed));
    pty_->pump(20);
  }
  const std::size_t bytes = pty_->output().size() - before;
  std::printf("bytes written for %zu keys: %zu\n", typed.size(), bytes);
  EXPECT_EQ(bytes, typed.size());
  pty_->type("\x03");
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  EXPECT_EQ(finish().status, 130);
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

TEST_F(TerminalSession, SilentTerminalStartsOnTheBottomRowAfterOneShortWait) {
  PtyOptions options;
  options.answer_cursor_query = false;
  Scene scene = shell_at(24);
  Session s{scene, {"\r"}, {}, false, true};
  const auto begin = std::chrono::steady_clock::now();
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - begin);
  std::printf("the prompt on a terminal that never answers: %lld ms\n",
              static_cast<long long>(took.count()));
  // While an answer that tells the cursor's own shape may still come, the
  // cursor keeps it; then it gets the run's shape, here without a key.
  pty_->pump(100);
  EXPECT_EQ(pty_->props(), props_before_);
  EXPECT_TRUE(pty_->wait_until(
      [&] { return pty_->props().cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }, 2000));
  pty_->type("\r");
  const Outcome real = finish();
  expect_same_screen(real, on_sim(s));
  // A terminal that does not tell its cursor's style gets the shape its
  // entry calls its own: xterm's steady block, not DECSCUSR 0's blinking
  // one.
  props_before_.cursor_blink = false;
  props_before_.cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  expect_given_back();
  EXPECT_EQ(pty_->output().find("\x1b[0 q"), std::string::npos);
}

// Over a slow link the terminal's answers come after the start's short
// wait, or byte by byte, or both: they are read as answers whenever they
// come, never as keys, so Enter alone patches the default image and
// nothing shows behind the prompt.  The cursor keeps its own shape until
// the answers have told what that is (a second round trip: the style
// question goes out once the terminal's kind says it takes it), and gets
// it back at the end.
TEST_F(TerminalSession, AnswersOverASlowLinkAreNoKeys) {
  struct Link {
    const char* name;
    const char* term;
    int delay_ms;
    bool byte_by_byte;
    // The shape the cursor gets back: the terminal's own, as it told; or,
    // where it was not asked in time, the entry's (a steady block).
    bool own_shape_told;
    // Ended by SIGTERM instead of Enter: the handler gives back the shape
    // that the late answer told.
    bool killed = false;
  };
  const Link links[] = {
      {"0.4 s late", "xterm", 400, false, true},
      {"byte by byte", "xterm", 0, true, true},
      {"0.4 s late, byte by byte", "xterm", 400, true, true},
      // The kind comes after the cursor got the run's shape: too late to
      // ask for the terminal's own.
      {"1.1 s late", "xterm", 1100, false, false},
      // A family known by TERM is asked for its style at once; the answer
      // still counts when it comes after the cursor got the run's shape.
      {"1.1 s late, a family known by TERM", "mlterm", 1100, false, true},
      {"1.1 s late, a family known by TERM, killed", "mlterm", 1100, false, true, true},
  };
  for (const Link& link : links) {
    SCOPED_TRACE(link.name);
    PtyOptions options;
    options.term = link.term;
    options.answer_delay_ms = link.delay_ms;
    options.answer_byte_by_byte = link.byte_by_byte;
    Session s{shell_at(2), {}, {}, false, true};
    dir_.write("u4c-brit.d64", testing::sample_image());
    const auto begin = std::chrono::steady_clock::now();
    start(s, options);
    ASSERT_TRUE(pty_->wait_for(kPrompt));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    std::printf("%s: the prompt after %lld ms\n", link.name, static_cast<long long>(took.count()));
    ASSERT_TRUE(pty_->wait_until([&] { return !pty_->answers_on_their_way(); }, 3000));
    ASSERT_TRUE(pty_->wait_until(
        [&] { return pty_->props().cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }, 3000))
        << "the cursor never got the run's shape";
    pty_->pump(100);
    // On the row after the shell's where the cursor report came in time,
    // else at the window's end.
    EXPECT_EQ(pty_->row(pty_->cursor_row()), kPrompt + std::string(80 - kPrompt.size(), ' '));
    EXPECT_EQ(pty_->cursor_row(), link.delay_ms == 0 ? 6 : 23);
    EXPECT_EQ(pty_->cursor_column(), static_cast<int>(kPrompt.size()));
    if (link.killed) {
      pty_->send_signal(SIGTERM);
      EXPECT_EQ(finish().status, 128 + SIGTERM);
    } else {
      pty_->type("\r");
      EXPECT_EQ(finish().status, 0);
      EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
    }
    if (!link.own_shape_told) {
      props_before_.cursor_blink = false;
      props_before_.cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
      // Once the cursor has the run's shape, its style is asked no more:
      // the answer would tell the run's own.
      EXPECT_EQ(pty_->output().find("\x1bP$q"), std::string::npos);
    }
    expect_given_back();
    EXPECT_EQ(pty_->unread_input(), 0);
  }
}

// The key prompt waits for a key: answers that come meanwhile are none.
TEST_F(TerminalSession, AnswersThatComeDuringTheKeyPromptAreNoKey) {
  PtyOptions options;
  options.term = "vt100";  // no shapes: one round of answers, no style question
  options.answer_delay_ms = 400;
  options.typed_before_answer = "nofile\r";
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  ASSERT_TRUE(pty_->wait_until([&] { return !pty_->answers_on_their_way(); }));
  EXPECT_EQ(pty_->wait_exit(300), -1) << "an answer ended the key prompt";
  pty_->type("x");
  EXPECT_EQ(finish().status, 53);
  EXPECT_TRUE(testing::same_modes(pty_->modes(), modes_before_));
}

// A run that ends before the answers come (Enter typed ahead) reads them
// before it gives the terminal back, and drops them: none reaches the
// shell.  A key typed meanwhile is the shell's again.
TEST_F(TerminalSession, AnswersStillOnTheirWayAtTheEndNeverReachTheShell) {
  PtyOptions options;
  options.answer_delay_ms = 400;
  options.typed_before_answer = "\r";
  Session s{shell_at(2), {}, {}, false, true};
  const auto begin = std::chrono::steady_clock::now();
  start(s, options);
  pty_->pump(250);
  pty_->type("ls");
  const Outcome real = finish();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - begin);
  std::printf("a run that ends before the answers come: %lld ms\n",
              static_cast<long long>(took.count()));
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  EXPECT_FALSE(pty_->answers_on_their_way()) << "the run did not wait for its answers";
  ASSERT_TRUE(pty_->wait_until([&] { return !pty_->answers_on_their_way(); }));
  pty_->pump(50);
  EXPECT_EQ(pty_->unread_input(), 2) << "answers left for the shell, or the keys lost";
  expect_given_back();
}

// PuTTY says TERM=xterm and is known by its answer to DA2: it gets no
// question that it would show as text (the style's, a device control
// string), and its arrows are read by its convention, in application
// mode ESC [ D being Ctrl+Left (a word) and ESC O D Left (a character).
TEST_F(TerminalSession, PuttyKnownByItsAnswerGetsNoStyleQuestionAndItsArrows) {
  PtyOptions options;
  options.version_answer = "\x1b[>0;136;0c";
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("ab cd");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "ab cd"));
  pty_->type("\x1b[D");
  pty_->type("\x1bOD");
  ASSERT_TRUE(pty_->wait_until([&] {
    return pty_->cursor_column() == static_cast<int>(kPrompt.size()) + 2;
  })) << "the cursor at "
      << pty_->cursor_column() - static_cast<int>(kPrompt.size());
  pty_->type("\x03");
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  EXPECT_EQ(finish().status, 130);
  EXPECT_EQ(pty_->output().find("\x1bP"), std::string::npos) << "a DCS question to PuTTY";
  // No style answer: the cursor's shape back by the entry's Se.
  props_before_.cursor_blink = false;
  expect_given_back();
}

TEST_F(TerminalSession, KilledFromOutsideGivesTheTerminalBackAndDiesByTheSignal) {
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    Session s{shell_at(2), {}, {}, false, true};
    start(s);
    ASSERT_TRUE(pty_->wait_for(kPrompt));
    pty_->type("ab");
    pty_->pump(100);
    pty_->send_signal(sig);
    EXPECT_EQ(pty_->wait_exit(), 128 + sig);
    expect_given_back();
  }
}

TEST_F(TerminalSession, SigintDuringTheLineInputIsTheBreak) {
  Session s{shell_at(1), {}, {}, true, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "abc"));
  pty_->send_signal(SIGINT);
  ASSERT_TRUE(pty_->wait_for(kKeyPrompt));
  pty_->type("x");
  const Outcome real = finish();
  Session same = s;
  same.answers = {"abc\x03"};
  expect_same_screen(real, on_sim(same));
  expect_given_back();
}

TEST_F(TerminalSession, ContinuedAfterAStopTakesTheKeyboardAgain) {
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->send_signal(SIGSTOP);
  ASSERT_TRUE(pty_->wait_stopped());
  // As a shell does while the job is stopped.
  pty_->set_modes(modes_before_);
  pty_->send_signal(SIGCONT);
  pty_->pump(200);
  EXPECT_EQ(pty_->modes().c_lflag & (ICANON | ECHO), 0u);
  pty_->type("\r");
  EXPECT_EQ(finish().status, 0);
  expect_given_back();
}

TEST_F(TerminalSession, StoppedItGivesTheTerminalBackAndTakesItAgainOnContinue) {
  PtyOptions options;
  options.job_control = true;
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "abc"));
  pty_->send_signal(SIGTSTP);
  ASSERT_TRUE(pty_->wait_stopped());
  pty_->pump(50);
  EXPECT_TRUE(testing::same_modes(pty_->modes(), modes_before_));
  EXPECT_EQ(pty_->props(), props_before_);
  // The cursor at the start of a new row, where a shell that does not
  // start one itself (fish) writes that the job has stopped.
  EXPECT_EQ(pty_->cursor_row(), 7);
  EXPECT_EQ(pty_->cursor_column(), 0);
  EXPECT_EQ(pty_->row(6), kPrompt + "abc" + std::string(80 - kPrompt.size() - 3, ' '));
  pty_->send_signal(SIGCONT);
  pty_->pump(200);
  EXPECT_EQ(pty_->modes().c_lflag & (ICANON | ECHO), 0u);
  pty_->type("\x1b");  // Esc: the line emptied
  pty_->pump(200);
  pty_->type("\r");
  EXPECT_EQ(finish().status, 0);
  expect_given_back();
}

// The keypad transmits (xterm's smkx) from the start and no longer
// (rmkx) before a stop, after the continue again, and at the end.
TEST_F(TerminalSession, KeypadTransmitsWhileKeysAreReadAndNotWhileStopped) {
  const std::string on = "\x1b[?1h\x1b=";
  const std::string off = "\x1b[?1l\x1b>";
  PtyOptions options;
  options.job_control = true;
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  const std::string started = pty_->output();
  EXPECT_NE(started.find(on), std::string::npos) << ::testing::PrintToString(started);
  pty_->send_signal(SIGTSTP);
  ASSERT_TRUE(pty_->wait_stopped());
  pty_->pump(50);
  const std::string stopped = pty_->output();
  EXPECT_GT(stopped.rfind(off), stopped.rfind(on)) << "still transmitting while stopped";
  pty_->send_signal(SIGCONT);
  pty_->pump(200);
  const std::string resumed = pty_->output();
  EXPECT_GT(resumed.rfind(on), resumed.rfind(off)) << "not transmitting after the continue";
  // Keys as the keypad sends them in transmit mode: SS3 arrows and Home.
  pty_->type(
      "u4c-brit.d6X\x1bOD\x1bOC\x7f"
      "4\x1bOH\r");
  EXPECT_EQ(finish().status, 0);
  const std::string out = pty_->output();
  EXPECT_GT(out.rfind(off), out.rfind(on)) << "transmitting after the end";
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  expect_given_back();
}

// Resize signals faster than the wait for the rest of a sequence: the
// lone Esc is still the Esc key (it empties the line) and does not make
// the next key an Alt key.
TEST_F(TerminalSession, LoneEscIsEscWhileResizesComeFasterThanItsWait) {
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("abc");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "abc"));
  pty_->type("\x1b");
  for (int i = 0; i < 12; ++i) {
    pty_->resize(25, i % 2 == 0 ? 79 : 80);
    pty_->pump(30);
  }
  pty_->resize(25, 80);
  ASSERT_TRUE(pty_->wait_until([&] {
    return pty_->cursor_column() == static_cast<int>(kPrompt.size());
  })) << "Esc never emptied the line: "
      << pty_->row(pty_->cursor_row());
  pty_->type("u4c-brit.d64\r");
  EXPECT_EQ(finish().status, 0);
  EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
}

// Stopped from outside and continued after the shell wrote its lines: the
// prompt and the typed line (or the key prompt) are drawn again on the
// cursor's row, below the shell's lines, which stay; a terminal that does
// not say where its cursor is gets them on a new row at the window's end;
// a new size that came while stopped is taken.  The function-key line
// shows again on the bottom row.
TEST_F(TerminalSession, StoppedAndContinuedTheInputIsDrawnAgainBelowTheShellsLines) {
  const std::string shell = "\r\n[1]+  Stopped   quorvelt\r\n$ fg\r\nquorvelt\r\n";
  struct Case {
    const char* name;
    bool answers = true;
    bool key_prompt = false;
    bool key_line = false;
    int columns_while_stopped = 80;
  };
  const Case cases[] = {
      {"at the prompt"},
      {"at the key prompt", true, true},
      {"with the function-key line", true, false, true},
      {"resized while stopped", true, false, false, 60},
      {"a terminal that does not say", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.job_control = true;
    options.answer_cursor_query = c.answers;
    Session s{shell_at(2), {}, {}, false, true};
    dir_.write("u4c-brit.d64", testing::sample_image());
    start(s, options);
    ASSERT_TRUE(pty_->wait_for(kPrompt));
    // Resized while stopped, the line (blanks in front, which the answer
    // drops) is long enough to wrap at the new width.
    const std::string typed =
        c.columns_while_stopped != 80 ? std::string(20, ' ') + "u4c-" : "u4c-";
    std::string shown_again = kPrompt + typed;
    pty_->type(c.key_prompt ? "nofile\r" : typed);
    if (c.key_line) pty_->type("\x14");  // Ctrl+T
    if (c.key_prompt) shown_again = kKeyPrompt;
    ASSERT_TRUE(pty_->wait_for(shown_again));
    pty_->pump(100);
    const std::string bottom = pty_->row(24);
    const testing::TerminalProps shown = pty_->props();
    pty_->send_signal(SIGTSTP);
    ASSERT_TRUE(pty_->wait_stopped());
    pty_->pump(50);
    pty_->shell_writes(shell);
    if (c.columns_while_stopped != 80) pty_->resize(25, c.columns_while_stopped);
    const int shell_row = pty_->cursor_row();
    pty_->send_signal(SIGCONT);
    // Where it is drawn again: the cursor's row, or the window's last row.
    const int row = c.answers ? shell_row : 23;
    // The text as it wraps at the width the terminal has now.
    const auto width = static_cast<std::size_t>(c.columns_while_stopped);
    const std::string first_row = shown_again.substr(0, std::min(width, shown_again.size()));
    const std::string wrapped = shown_again.size() > width ? shown_again.substr(width) : "";
    ASSERT_TRUE(pty_->wait_until([&] {
      return pty_->row(row).substr(0, first_row.size()) == first_row &&
             pty_->row(row + 1).substr(0, wrapped.size()) == wrapped;
    })) << "row "
        << row << ": " << pty_->row(row) << "\nrow " << row + 1 << ": " << pty_->row(row + 1);
    pty_->pump(100);
    if (c.answers) {
      EXPECT_EQ(pty_->row(row - 2).substr(0, 4), "$ fg");
      EXPECT_EQ(pty_->row(row - 3).substr(0, 9), "[1]+  Sto");
    }
    if (c.key_line) {
      EXPECT_EQ(pty_->row(24), bottom);
    }
    // The shell gave the cursor its own shape back meanwhile: the run's is
    // shown again, as everything else it shows (a hidden cursor's shape
    // shows nowhere).
    EXPECT_EQ(pty_->props().cursor_visible, shown.cursor_visible);
    if (shown.cursor_visible) {
      EXPECT_EQ(pty_->props(), shown);
    }
    EXPECT_EQ(pty_->cursor_row(), row + (wrapped.empty() ? 0 : 1));
    EXPECT_EQ(pty_->cursor_column(),
              static_cast<int>(wrapped.empty() ? shown_again.size() : wrapped.size()));
    if (c.key_prompt) {
      pty_->type("x");
      EXPECT_EQ(finish().status, 53);
    } else {
      pty_->type("brit.d64\r");
      EXPECT_EQ(finish().status, 0);
      EXPECT_EQ(dir_.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
    }
  }
}

// A resize on a terminal that does not say where its cursor went: the
// rows above the prompt are not drawn over; the prompt and the line go to
// a new row at the window's end.
TEST_F(TerminalSession, ResizedWithoutACursorReportTheInputGoesToANewRow) {
  PtyOptions options;
  options.answer_cursor_query = false;
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("u4c-");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "u4c-"));
  pty_->pump(50);
  const std::vector<std::string> before = pty_->screen();
  pty_->resize(25, 70);
  const std::string again = kPrompt + "u4c-";
  ASSERT_TRUE(pty_->wait_until([&] { return pty_->row(23).substr(0, again.size()) == again; }))
      << pty_->row(23);
  pty_->pump(100);
  // The window scrolled one row for the new one; nothing above it changed.
  for (int r = 0; r + 1 < 23; ++r)
    EXPECT_EQ(pty_->row(r).substr(0, 70), before[r + 1].substr(0, 70)) << "row " << r;
  pty_->type("brit.d64\r");
  EXPECT_EQ(finish().status, 0);
}

// A resize just before the start's late answers come: the terminal was
// taken for one that does not say where its cursor is, so the prompt and
// the line go to a new row at the window's end, over no row above it; the
// late report, of where the cursor stood before the dialogue, moves
// nothing when it comes.
TEST_F(TerminalSession, ResizedBeforeTheLateAnswersComeTheInputGoesToANewRow) {
  PtyOptions options;
  options.term = "vt100";  // no shapes: one round of answers, no style question
  options.answer_delay_ms = 600;
  Session s{shell_at(2), {}, {}, false, true};
  start(s, options);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->type("u4c-");
  ASSERT_TRUE(pty_->wait_for(kPrompt + "u4c-"));
  const long due = pty_->next_answer_in_ms();
  ASSERT_GT(due, 100) << "the start's answers came before the test could resize";
  pty_->pump(static_cast<int>(due - 80));
  const std::vector<std::string> before = pty_->screen();
  ASSERT_TRUE(pty_->answers_on_their_way());
  pty_->resize(25, 70);
  const std::string again = kPrompt + "u4c-";
  ASSERT_TRUE(pty_->wait_until([&] { return pty_->row(23).substr(0, again.size()) == again; }))
      << pty_->row(23);
  ASSERT_TRUE(pty_->wait_until([&] { return !pty_->answers_on_their_way(); }, 3000));
  pty_->pump(100);
  for (int r = 0; r + 1 < 23; ++r)
    EXPECT_EQ(pty_->row(r).substr(0, 70), before[r + 1].substr(0, 70)) << "row " << r;
  pty_->type("brit.d64\r");
  EXPECT_EQ(finish().status, 0);
}

TEST_F(TerminalSession, StopThatIsNotMadeLeavesTheKeyboardRaw) {
  // The session leader's group is orphaned: SIGTSTP gives the terminal back
  // for a stop that the system then does not make.
  Session s{shell_at(2), {}, {}, false, true};
  start(s);
  ASSERT_TRUE(pty_->wait_for(kPrompt));
  pty_->send_signal(SIGTSTP);
  pty_->pump(200);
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
  wait_raw();
  pty_->type("abc\r");
  const Outcome real = finish();
  EXPECT_EQ(real.status, 53);
  const auto bytes = dir_.read("out.txt");
  const std::string out(bytes.begin(), bytes.end());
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

TEST_F(TerminalSession, BreakWithRedirectedOutputEndsAtOnceWithoutKeyPrompt) {
  PtyOptions options;
  options.stdout_file = "out.txt";
  Session s{shell_at(3), {}, {}, false, true};
  start(s, options);
  wait_raw();
  pty_->type("abc\x03");
  const Outcome real = finish();
  EXPECT_EQ(real.status, 130);
  const auto bytes = dir_.read("out.txt");
  const std::string out(bytes.begin(), bytes.end());
  EXPECT_EQ(out, testing::dialogue_head() + "*Unterbrochen*");
  EXPECT_EQ(real.rows[3].substr(0, 4), "abc ");
  expect_given_back();
}

}  // namespace
}  // namespace quorvelt
