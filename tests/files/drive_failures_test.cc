/*
 * Makes chosen platform calls of a simulated machine fail at drive level and checks the code each
 * failure becomes. A test queues a fault, then runs an ordinary file operation; the installed
 * handler picks the code from the kind of failure, disk or device, and the extended error. It also
 * closes what a failed close left open, while a failed write keeps its entry. The last test runs
 * the whole program and looks for the code in its report.
 */
#include "files/drive_failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "files/file_services.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::code_of;

constexpr std::array<std::uint8_t, 3> kBytes = {0, 1, 2};
constexpr std::array<FileNumber, 1> kFileOne = {1};

// File services on a machine with the drive-level failure handling
// installed, and one image C:\IMG.
struct Machine {
  // files is built from m and handler from both, so the members must stay in this order.
  SimMachine m;
  FileServices files{m};
  DriveFailureHandler handler{m, files};
  Machine() {
    m.add_file("C:\\IMG", std::vector<std::uint8_t>(100, 0xAA));
    m.process().set_critical_handler(&handler);
  }
  // Without a handler the call just answers access denied, which an Input open turns into 75; with
  // one, failure decides the code. occurrence counts calls of the same kind from 1.
  void fail(SimCall call, CriticalFailure failure, DosError extended = kDosOk, int occurrence = 1) {
    SimFault f = testing::fault(call, occurrence, kDosAccessDenied, extended);
    f.critical = failure;
    m.faults.push_back(f);
  }
  int count(const std::string& call) const {
    const auto calls = m.file_calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
};

TEST(DriveFailures, EachFailureBecomesItsCode) {
  using F = DriveFailure;
  // disk splits some failures: not ready is 71 on a disk and 24 on a device, an unknown medium 72
  // and 57. An extended sharing or lock violation overrides the kind: not ready with a sharing
  // violation is 70, with an extended not-ready error still 71.
  struct Case {
    DriveFailure failure;
    bool disk;
    DosError extended;
    int code;
  };
  // clang-format off
  const Case cases[] = {
      {F::kWriteProtected, true, kDosOk, 70},   {F::kWriteProtected, false, kDosOk, 70},
      {F::kUnknownUnit, true, kDosOk, 68},   {F::kUnknownUnit, false, kDosOk, 68},
      {F::kOutOfPaper, false, kDosOk, 27},  {F::kWriteFault, true, kDosOk, 25},
      {F::kWriteFault, false, kDosOk, 25}, {F::kNotReady, true, kDosOk, 71},
      {F::kNotReady, false, kDosOk, 24},  {F::kUnknownMedium, true, kDosOk, 72},
      {F::kUnknownMedium, false, kDosOk, 57},  {F::kGeneralFailure, true, kDosOk, 57},
      {F::kUnknownCommand, false, kDosOk, 57},  {F::kNotReady, true, kDosSharingViolation, 70},
      {F::kWriteFault, false, kDosLockViolation, 70}, {F::kNotReady, true, kDosNotReady, 71},
  };
  // clang-format on
  for (const Case& c : cases) {
    Machine x;
    x.fail(SimCall::kWrite, {c.failure, c.disk, true}, c.extended);
    x.files.open_file("c:\\img", 1, -1, OpenMode::kBinary);
    const int code = code_of([&] { x.files.write_bytes(1, kBytes); });
    const std::string which = std::to_string(static_cast<int>(c.failure)) +
                              (c.disk ? " disk " : " device ") + std::to_string(c.extended);
    EXPECT_EQ(code, c.code) << which;
    // Only a write-protected medium resets the disk first.
    EXPECT_EQ(x.count("disk_reset"), c.failure == F::kWriteProtected ? 1 : 0) << which;
    EXPECT_EQ(x.count("extended_error"), 1) << which;
    // The write was abandoned: nothing reached the file.
    EXPECT_EQ(x.m.disk["C:\\IMG"].data, std::vector<std::uint8_t>(100, 0xAA)) << which;
  }
}

TEST(DriveFailures, ReleasesOnlyWhatAFailedCloseLeaves) {
  const CriticalFailure not_ready{DriveFailure::kNotReady, true, false};
  {
    SCOPED_TRACE("during a write the entry stays open");
    Machine x;
    x.fail(SimCall::kWrite, not_ready);
    x.files.open_file("c:\\img", 1, -1, OpenMode::kBinary);
    EXPECT_EQ(code_of([&] { x.files.write_bytes(1, kBytes); }), 71);
    EXPECT_NE(x.files.table().find(1), nullptr);
    EXPECT_EQ(x.m.open_handles(), 1u);
  }
  {
    SCOPED_TRACE("during an open nothing is opened");
    Machine x;
    x.fail(SimCall::kOpen, not_ready);
    EXPECT_EQ(code_of([&] { x.files.open_file("c:\\img", 1, -1, OpenMode::kInput); }), 71);
    EXPECT_TRUE(x.files.table().empty());
    EXPECT_EQ(x.m.open_handles(), 0u);
  }
  {
    SCOPED_TRACE("during a close the entry is closed and released");
    Machine x;
    x.fail(SimCall::kClose, not_ready);
    x.files.open_file("c:\\img", 1, -1, OpenMode::kBinary);
    // A second entry on the same file shows that only the failed number's entry and handle go.
    x.files.open_file("c:\\img", 2, -1, OpenMode::kInput);
    EXPECT_EQ(code_of([&] { x.files.close_files(kFileOne); }), 71);
    EXPECT_EQ(x.files.table().find(1), nullptr);
    EXPECT_NE(x.files.table().find(2), nullptr);
    EXPECT_EQ(x.m.open_handles(), 1u);
    EXPECT_EQ(x.count("close 5"), 2);  // the failed close, then the handler's
  }
  {
    SCOPED_TRACE("during the close of a fresh create that handle is closed");
    Machine x;
    x.fail(SimCall::kClose, not_ready);
    // C:\NEW is missing, so a Binary open creates it, closes that handle and opens the file again.
    // The fault strikes this close, so the second open is not reached and no entry may remain.
    EXPECT_EQ(code_of([&] { x.files.open_file("c:\\new", 1, -1, OpenMode::kBinary); }), 71);
    EXPECT_TRUE(x.files.table().empty());
    EXPECT_EQ(x.m.open_handles(), 0u);
    EXPECT_EQ(x.count("create C:\\NEW"), 1);
    EXPECT_EQ(x.count("close 5"), 2);
  }
  for (const char* name : {"c:\\img", "c:\\new"}) {
    SCOPED_TRACE(std::string("the handler's own close fails too: ") + name);
    Machine x;
    // Fault 1 hits the first close, fault 2 the handler's own close after it. The second failure
    // must not replace the first code, so 71 stays. For c:\img the first close comes from
    // close_all_files, for c:\new already from inside open_file.
    x.fail(SimCall::kClose, not_ready, kDosOk, 1);
    x.fail(SimCall::kClose, {DriveFailure::kGeneralFailure, true, false}, kDosOk,
           2);  // would be 57
    x.fail(SimCall::kClose, {DriveFailure::kGeneralFailure, true, false}, kDosOk, 3);
    const int code = code_of([&] {
      x.files.open_file(name, 1, -1, OpenMode::kBinary);
      x.files.close_all_files();
    });
    EXPECT_EQ(code, 71);
    EXPECT_TRUE(x.files.table().empty());
    EXPECT_EQ(x.m.open_handles(), 0u);
  }
}

TEST(DriveFailures, FailureDuringTheDiskResetIsIgnored) {
  Machine x;
  x.fail(SimCall::kWrite, {DriveFailure::kWriteProtected, true, true});
  // The reset is the handler's own step for a write-protected medium, so this failure arrives
  // while the first is being handled; 70 has to survive it.
  x.fail(SimCall::kDiskReset, {DriveFailure::kNotReady, true, true});  // would raise 71
  x.files.open_file("c:\\img", 1, -1, OpenMode::kBinary);
  EXPECT_EQ(code_of([&] { x.files.write_bytes(1, kBytes); }), 70);
  EXPECT_EQ(x.count("disk_reset"), 1);
}

TEST(DriveFailures, WithoutTheHandlerTheCallJustFails) {
  SimMachine m;
  m.add_file("C:\\IMG", {});
  // Under an installed handler the same failure gives 71; here access denied without a sharing or
  // lock violation becomes 75.
  SimFault fault = testing::fault(SimCall::kOpen, 1, kDosAccessDenied, kDosNotReady);
  fault.critical = CriticalFailure{DriveFailure::kNotReady, true, false};
  m.faults.push_back(fault);
  FileServices files(m);
  EXPECT_EQ(code_of([&] { files.open_file("c:\\img", 1, -1, OpenMode::kInput); }), 75);
}

// The dry run and the real run share this setup, since a write's occurrence number carries over
// only if both runs write alike. The empty answer takes the default name, looked up in the current
// directory C:\EMU.
void image_in_emu(SimMachine& m, const std::vector<std::uint8_t>& image) {
  m.current_directories[3] = "EMU";
  m.directories.insert("C:\\EMU");
  m.redirect_stdin("\r");
  m.redirect_stdout();
  m.add_file("C:\\EMU\\U4C-BRIT.D64", image);
}

TEST(DriveFailures, WriteProtectedImageEndsTheRunWithItsReport) {
  const auto image = testing::sample_image();
  // Standard output goes through the same write call: a clean run shows
  // which of the writes is the image's.
  const int image_write =
      testing::image_write_occurrence([&](SimMachine& dry) { image_in_emu(dry, image); });
  // Occurrence 0 would hit every write, those to standard output too.
  ASSERT_GT(image_write, 0);

  SimMachine m;
  image_in_emu(m, image);
  SimFault fault = testing::fault(SimCall::kWrite, image_write, kDosAccessDenied);
  fault.critical = CriticalFailure{DriveFailure::kWriteProtected, true, true};
  m.faults.push_back(fault);

  EXPECT_EQ(testing::run_on(m), 70);
  EXPECT_NE(m.stdout_bytes().find(testing::report_line(70, CallSite::kWrite)), std::string::npos)
      << m.stdout_bytes();
  EXPECT_EQ(m.disk["C:\\EMU\\U4C-BRIT.D64"].data, image);
  // The end closed the entry that the failed write left open.
  EXPECT_EQ(m.open_handles(), 0u);
}

}  // namespace
}  // namespace quorvelt
