// A run on the simulated machine: its start (the version checks), the error
// report with the call point it names and what follows it, and what every
// end gives back.
#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::dialogue_head;
using testing::fault;
using testing::hex4;
using testing::report_line;
using testing::run_on;
using testing::sample_image;

// The prompt stands on a line of its own, with CR LF on both sides. The tests append it straight
// to the report, so they also pin that nothing comes between the two.
const std::string kKeyPrompt = "\r\n" + testing::kKeyPromptText + "\r\n";

// Searches the machine's whole call record, so a test can show that a call was never made, which
// the state left at the end could not prove.
bool called(const SimMachine& m, SimCall call) {
  return std::any_of(m.calls().begin(), m.calls().end(),
                     [&](const SimCallRecord& r) { return r.call == call; });
}

// ------------------------------------------------------------ the start

TEST(StartUp, PlatformOlderThan2_10IsReportedWithoutLocationAndTakesNothingOver) {
  // The console is the case that matters for the missing prompt: other error reports wait for a
  // key there, and this one must not.
  for (const bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "redirected output" : "console");
    SimMachine m;
    m.version_reported = {2, 0};
    if (redirected) m.redirect_stdout();
    m.type_later({KeyEvent::Char('x')});  // a key prompt would wait for it

    EXPECT_EQ(run_on(m), 1);
    // The hex escape ends at the h behind it, which is no hex digit, so the text holds the single
    // byte 0x94.
    const std::string text = "DOS 2.10 oder h\x94here Version erforderlich";
    EXPECT_EQ(m.raw_output(), "\r\n" + text + "\r\n");
    if (redirected) {
      EXPECT_EQ(m.stdout_bytes(), "\r\n" + text + "\r\n");
    } else {
      // The report begins with a line break, which moves its text down to row 1. The row is cut to
      // the text's length before the comparison.
      EXPECT_EQ(m.screen_row(1).substr(0, text.size()), text);
    }
    EXPECT_FALSE(called(m, SimCall::kFlushAndReadChar));
    EXPECT_FALSE(called(m, SimCall::kSetCriticalHandler));
    EXPECT_FALSE(called(m, SimCall::kSetBreakCheck));
    EXPECT_FALSE(called(m, SimCall::kFlushKeyboard));
    // The record shows that nothing was set, and the state confirms it: no handler is installed,
    // and break checking still has the value the machine began with.
    EXPECT_EQ(m.critical_handler(), nullptr);
    EXPECT_TRUE(m.break_checking());
  }
}

TEST(StartUp, PlatformOlderThan2EndsAtOnceWritingNothing) {
  for (const Version old : {Version{1, 10}, Version{1, 25}}) {
    SimMachine m;
    m.version_reported = old;
    m.redirect_stdout();
    EXPECT_EQ(run_on(m), -1);
    EXPECT_EQ(m.stdout_bytes(), "");
    EXPECT_TRUE(m.raw_output().empty());
    // Empty output alone would also fit a write of no bytes, so the calls themselves must be
    // missing from the record.
    EXPECT_FALSE(called(m, SimCall::kConsoleOutput));
    EXPECT_FALSE(called(m, SimCall::kWrite));
    EXPECT_TRUE(called(m, SimCall::kTerminateAtOnce));
  }
}

// The boundary of the version test: 2.0 is refused above, while 2.10 runs through to status 0.
TEST(StartUp, Platform2_10IsEnough) {
  SimMachine m;
  m.version_reported = {2, 10};
  m.redirect_stdin("\r");
  m.redirect_stdout();
  m.add_file("C:\\U4C-BRIT.D64", sample_image());
  EXPECT_EQ(run_on(m), 0);
}

// ------------------------------------------------------------ the report

TEST(ErrorReport, WorkedExampleOnTheConsole) {
  SimMachine m;
  m.type_text("nothere.d64\r");
  // This key is queued apart from the typed line and is meant for the prompt. Without it the
  // prompt would have nothing to take.
  m.type_later({KeyEvent::Char('x')});
  EXPECT_EQ(run_on(m), 53);
  // The whole output is compared, so the dialogue must not show up in it. In the redirected case
  // below, the dialogue does precede the report.
  EXPECT_EQ(m.raw_output(), report_line(53, CallSite::kOpenInput) + kKeyPrompt);
  EXPECT_EQ(m.keys_left(), 0u);  // the prompt took its key
  // The machine heard, before the key prompt and with the status the run
  // ends with, that the prompt comes (a console that closes with the
  // process shows the English line then).
  ASSERT_EQ(m.told_key_prompts().size(), 1u);
  EXPECT_EQ(m.told_key_prompts()[0].status, 53);
  // A length equal to the report's places the moment exactly: after the last byte of the report
  // and before the first byte of the prompt.
  EXPECT_EQ(m.told_key_prompts()[0].raw_output_before,
            report_line(53, CallSite::kOpenInput).size());
}

TEST(ErrorReport, RedirectedOutputGetsTheReportAndNoPrompt) {
  SimMachine m;
  m.redirect_stdin("nothere.d64\r");
  m.redirect_stdout();
  m.type_later({KeyEvent::Char('x')});
  EXPECT_EQ(run_on(m), 53);
  // The input held only a carriage return behind the name, but the output carries the name with CR
  // LF: the line read is echoed there before the report.
  EXPECT_EQ(m.stdout_bytes(),
            dialogue_head() + "nothere.d64\r\n" + report_line(53, CallSite::kOpenInput));
  // The x is still waiting, which shows that no prompt took it.
  EXPECT_EQ(m.keys_left(), 1u);
  EXPECT_TRUE(m.told_key_prompts().empty());
}

// Input without a single byte differs from an empty line: no line is completed, so the report
// follows the dialogue's head with no echoed line between them.
TEST(ErrorReport, EmptyInputReports62AtTheLineInput) {
  SimMachine m;
  m.redirect_stdin("");
  m.redirect_stdout();
  EXPECT_EQ(run_on(m), 62);
  EXPECT_EQ(m.stdout_bytes(), dialogue_head() + report_line(62, CallSite::kLineInput));
}

// Each row makes one call fail and expects the report to name that call. The code alone would not
// do: the binary open and both closes all give 75, and only the call point tells them apart.
TEST(ErrorReport, EachFailingCallNamesItsOwnCallPoint) {
  struct Case {
    const char* name;
    SimFault fault;
    int code;
    CallSite site;
  };
  const std::vector<Case> cases = {
      {"input open", fault(SimCall::kOpen, 1, 4, 0), 53, CallSite::kOpenInput},
      {"binary open", fault(SimCall::kOpen, 2, 4, 0), 75, CallSite::kOpenBinary},
      {"seek", fault(SimCall::kSeek, 1, 6, 0), 63, CallSite::kSeek},
      {"write", fault(SimCall::kWrite, 0, 5, 33), 70, CallSite::kWrite},
      {"close after write", fault(SimCall::kClose, 2, 5, 5), 75, CallSite::kCloseBinary},
      {"close after input", fault(SimCall::kClose, 1, 5, 5), 75, CallSite::kCloseInput},
  };
  // On the console the dialogue uses no handle writes: the image's write is
  // the only one.
  for (const Case& c : cases) {
    // A new machine for each row keeps the calls, handles and output of one fault out of the next.
    SimMachine m;
    m.type_text("\r");
    m.type_later({KeyEvent::Char('x')});
    m.add_file("C:\\U4C-BRIT.D64", sample_image());
    m.faults = {c.fault};
    EXPECT_EQ(run_on(m), c.code) << c.name;
    const std::string call_point = hex4(call_point_of(c.site));
    // The colon in front and the line end behind fix the whole number, so digits inside a longer
    // one cannot match by chance.
    EXPECT_NE(m.raw_output().find(":" + call_point + "\r\n"), std::string::npos)
        << c.name << ": " << m.raw_output();
    // Holds for the close rows too: a handle whose close failed must not stay open after the run.
    EXPECT_EQ(m.open_handles(), 0u) << c.name;
  }
  // The loop would still pass if two sites shared one value, so this pair is compared directly.
  EXPECT_NE(call_point_of(CallSite::kWrite), call_point_of(CallSite::kOpenBinary));
}

TEST(ErrorReport, FailedCloseAtTheEndReportsAgainAndPromptsOnce) {
  // The write fails and leaves the file open; the end's close fails too.
  SimMachine m;
  m.type_text("\r");
  m.type_later({KeyEvent::Char('x')});
  m.add_file("C:\\U4C-BRIT.D64", sample_image());
  m.faults = {fault(SimCall::kWrite, 0, 5, 5), fault(SimCall::kClose, 2, 5, 32)};
  EXPECT_EQ(run_on(m), 70);
  // The failed close is reported first, with 75, and the write's own error follows with 70. Both
  // name the write's call point, the run ends with the write's status, and one prompt serves both
  // reports.
  EXPECT_EQ(m.raw_output(),
            report_line(75, CallSite::kWrite) + report_line(70, CallSite::kWrite) + kKeyPrompt);
  EXPECT_EQ(m.open_handles(), 0u);
}

// ------------------------------------------------------------ the ends

TEST(EndOfRun, EveryEndGivesBackBreakCheckingTheCriticalHandlerAndTheCursor) {
  struct EndCase {
    const char* what;
    std::string typed;
    bool image;
    int status;
  };
  // The break row has its image in place, so its status cannot come from a missing file as in the
  // row above it.
  const EndCase cases[] = {
      {"normal end", "\r", true, 0},
      {"error report", "abc\r", false, 53},
      {"break", "abc\x03", true, 130},
      {"end of a redirected input", "", true, 62},
  };
  for (const EndCase& k : cases) {
    for (const bool console : {true, false}) {
      if (console && k.typed.empty()) continue;  // a keyboard has no end
      // Both settings are tried because a run that simply switched checking on at its end would
      // pass with true alone.
      for (const bool was_on : {true, false}) {
        SCOPED_TRACE(std::string(k.what) + (console ? ", console" : ", redirected") +
                     (was_on ? ", break checking on" : ", off"));
        SimMachine m;
        m.set_break_checking(was_on);
        // A prompt is due only for a nonzero status on the console: status 53 prompts there, but
        // the same row with redirected output does not.
        const bool key_prompt = console && k.status != 0;
        if (console) {
          m.type_text(k.typed);
          if (key_prompt) m.type_later({KeyEvent::Char('x')});
        } else {
          m.redirect_stdin(k.typed);
          m.redirect_stdout();
        }
        if (k.image) m.add_file("C:\\U4C-BRIT.D64", sample_image());
        EXPECT_EQ(run_on(m), k.status);
        EXPECT_EQ(m.break_checking(), was_on);
        EXPECT_EQ(m.critical_handler(), nullptr);
        EXPECT_EQ(called(m, SimCall::kFlushAndReadChar), key_prompt);
        EXPECT_EQ(m.shape(), CursorShape::kStartUp);
        // On the console this shows that the typed text and the prompt's key were all consumed.
        // With redirection no keys were queued at all.
        EXPECT_EQ(m.keys_left(), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace quorvelt
