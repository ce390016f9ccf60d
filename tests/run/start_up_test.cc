// The start of a run and its ends, on the simulated machine: the version
// tests, and what every end gives back.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_machine.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::run_on;

bool called(const SimMachine& m, SimCall call) {
  return std::any_of(m.calls().begin(), m.calls().end(),
                     [&](const SimCallRecord& r) { return r.call == call; });
}

TEST(StartUp, PlatformOlderThan2_10IsReportedWithoutLocationAndTakesNothingOver) {
  for (const bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "redirected output" : "console");
    SimMachine m;
    m.version_reported = {2, 0};
    if (redirected) m.redirect_stdout();
    m.type_later({KeyEvent::Char('x')});  // a key prompt would wait for it

    EXPECT_EQ(run_on(m), 1);
    const std::string text = "DOS 2.10 oder h\x94here Version erforderlich";
    if (redirected) {
      EXPECT_EQ(m.stdout_bytes(), "\r\n" + text + "\r\n");
    } else {
      // Only as many characters as the text has are compared, so the rest of the row does not
      // matter.
      EXPECT_EQ(m.screen_row(1).substr(0, text.size()), text);
      // Asked on the console only, the one place where an error report otherwise ends in a key
      // prompt.
      EXPECT_FALSE(called(m, SimCall::kFlushAndReadChar));
    }
    // The run must give up before it changes anything of the machine, since it then has nothing to
    // give back.
    EXPECT_FALSE(called(m, SimCall::kSetCriticalHandler));
    EXPECT_FALSE(called(m, SimCall::kSetBreakCheck));
    EXPECT_FALSE(called(m, SimCall::kFlushKeyboard));
  }
}

TEST(StartUp, PlatformOlderThan2EndsAtOnceWritingNothing) {
  SimMachine m;
  m.version_reported = {1, 10};
  m.redirect_stdout();
  // Status -1 goes with ending at once, while the reported refusal of 2.0 above ends with 1.
  EXPECT_EQ(run_on(m), -1);
  EXPECT_EQ(m.stdout_bytes(), "");
  EXPECT_FALSE(called(m, SimCall::kConsoleOutput));
  EXPECT_FALSE(called(m, SimCall::kWrite));
  EXPECT_TRUE(called(m, SimCall::kTerminateAtOnce));
}

TEST(StartUp, Platform2_10IsEnough) {
  SimMachine m;
  m.version_reported = {2, 10};
  m.redirect_stdin("\r");
  m.redirect_stdout();
  // The input is a bare carriage return, so no name is typed, and the run succeeds with the image
  // stored under this one.
  m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
  EXPECT_EQ(run_on(m), 0);
}

// All rows run on the console, so whether a prompt is due depends on the row alone and is stored
// with it.
struct EndCase {
  const char* what;
  std::string typed;
  bool image;
  int status;
  bool key_prompt;
};

TEST(EndOfRun, EveryEndGivesBackBreakCheckingAndTheCriticalHandler) {
  const std::vector<EndCase> cases = {
      {"normal end", "\r", true, 0, false},
      {"error report", "abc\r", false, 53, true},
      {"break", "abc\x03", true, 130, true},
  };
  for (const EndCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Starting from both settings shows that the old value is restored, not a fixed one.
    for (const bool was_on : {true, false}) {
      SimMachine m;
      m.break_checking = was_on;
      m.type_text(k.typed);
      // Queued only where a prompt will take it. After a normal end the key would be left over and
      // fail the count of remaining keys.
      if (k.key_prompt) m.type_later({KeyEvent::Char('x')});
      if (k.image) m.add_file("C:\\U4C-BRIT.D64", testing::sample_image());
      EXPECT_EQ(run_on(m), k.status);
      EXPECT_EQ(m.break_checking, was_on);
      EXPECT_EQ(m.critical_handler(), nullptr);
      // Compared both ways: a prompt at the normal end fails just as a missing one after an error
      // or a break does.
      EXPECT_EQ(called(m, SimCall::kFlushAndReadChar), k.key_prompt);
      EXPECT_EQ(m.shape(), CursorShape::kStartUp);
      EXPECT_EQ(m.keys_left(), 0u);
    }
  }
}

}  // namespace
}  // namespace quorvelt
