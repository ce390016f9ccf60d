// The error report: its bytes, the call point it names, and what follows it.
#include <gtest/gtest.h>

#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "run/run.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::dialogue_head;
using testing::run_on;
using testing::sample_image;

std::string hex4(std::uint16_t v) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "%04X", v);
  return buffer;
}

std::string report(const std::string& text, CallSite site) {
  return "\r\n" + text + " in Modul QUORVELT an Adresse " + hex4(kLocationValue) +
         ":" + hex4(call_point_of(site)) + "\r\n";
}

TEST(ErrorReport, WorkedExampleOnTheConsole) {
  SimMachine m;
  m.type_text("nothere.d64\r");
  m.type_later({KeyEvent::Char('x')});
  EXPECT_EQ(run_on(m), 53);
  EXPECT_EQ(m.raw_output(), report("Datei nicht gefunden", CallSite::kOpenInput) +
                                "\r\nBeliebige Taste zum Fortsetzen dr\x81"
                                "cken\r\n");
  EXPECT_EQ(m.keys_left(), 0u);  // the prompt took its key
}

TEST(ErrorReport, RedirectedOutputGetsTheReportAndNoPrompt) {
  SimMachine m;
  m.redirect_stdin("nothere.d64\r");
  m.redirect_stdout();
  m.type_later({KeyEvent::Char('x')});
  EXPECT_EQ(run_on(m), 53);
  EXPECT_EQ(m.stdout_bytes(), dialogue_head() + "nothere.d64\r\n" +
                                  report("Datei nicht gefunden", CallSite::kOpenInput));
  EXPECT_EQ(m.keys_left(), 1u);
}

TEST(ErrorReport, EmptyInputReports62AtTheLineInput) {
  SimMachine m;
  m.redirect_stdin("");
  m.redirect_stdout();
  EXPECT_EQ(run_on(m), 62);
  EXPECT_EQ(m.stdout_bytes(),
            dialogue_head() + report("Eingabe nach Dateiende", CallSite::kLineInput));
}

TEST(ErrorReport, EachFailingCallNamesItsOwnCallPoint) {
  struct Case {
    const char* name;
    SimFault fault;
    int code;
    CallSite site;
  };
  auto fault = [](SimCall call, int occurrence, DosError error, DosError extended) {
    SimFault f;
    f.call = call;
    f.occurrence = occurrence;
    f.error = error;
    f.extended = extended;
    return f;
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
    SimMachine m;
    m.type_text("\r");
    m.type_later({KeyEvent::Char('x')});
    m.add_file("C:\\U4C-BRIT.D64", sample_image());
    m.faults = {c.fault};
    EXPECT_EQ(run_on(m), c.code) << c.name;
    std::string needle = ":";
    needle += hex4(call_point_of(c.site));
    needle += "\r\n";
    EXPECT_NE(m.raw_output().find(needle), std::string::npos)
        << c.name << ": " << m.raw_output();
    EXPECT_EQ(m.open_handles(), 0u) << c.name;
  }
  EXPECT_NE(call_point_of(CallSite::kWrite), call_point_of(CallSite::kOpenBinary));
}

TEST(ErrorReport, FailedCloseAtTheEndReportsAgainAndPromptsOnce) {
  // The write fails and leaves the file open; the end's close fails too.
  SimMachine m;
  m.type_text("\r");
  m.type_later({KeyEvent::Char('x')});
  m.add_file("C:\\U4C-BRIT.D64", sample_image());
  SimFault write;
  write.call = SimCall::kWrite;
  write.occurrence = 0;
  write.error = 5;
  write.extended = 5;
  SimFault close;
  close.call = SimCall::kClose;
  close.occurrence = 2;
  close.error = 5;
  close.extended = 32;
  m.faults = {write, close};
  EXPECT_EQ(run_on(m), 70);
  EXPECT_EQ(m.raw_output(),
            report("Pfad-/Datei-Zugriffsfehler", CallSite::kWrite) +
                report("Zugriff nicht gestattet", CallSite::kWrite) +
                "\r\nBeliebige Taste zum Fortsetzen dr\x81"
                "cken\r\n");
  EXPECT_EQ(m.open_handles(), 0u);
}

TEST(ErrorReport, StartUpFailureOnAnOldPlatform) {
  SimMachine m;
  m.version_reported = {2, 0};
  EXPECT_EQ(run_on(m), 1);
  EXPECT_EQ(m.raw_output(), "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n");
  EXPECT_EQ(m.critical_handler(), nullptr);
  EXPECT_TRUE(m.break_checking);
}

TEST(ErrorReport, PlatformOlderThanTwoEndsAtOnceWithoutAWord) {
  SimMachine m;
  m.version_reported = {1, 25};
  EXPECT_EQ(run_on(m), -1);
  EXPECT_TRUE(m.raw_output().empty());
  EXPECT_TRUE(m.stdout_bytes().empty());
}

TEST(ErrorReport, EveryEndGivesBackBreakCheckingAndTheHandler) {
  for (const char* input : {"\r", "nothere\r", "ab\x03", ""}) {
    SimMachine m;
    m.redirect_stdin(input);
    m.redirect_stdout();
    m.add_file("C:\\U4C-BRIT.D64", sample_image());
    run_on(m);
    EXPECT_TRUE(m.break_checking) << input;
    EXPECT_EQ(m.critical_handler(), nullptr) << input;
  }
}

}  // namespace
}  // namespace quorvelt
