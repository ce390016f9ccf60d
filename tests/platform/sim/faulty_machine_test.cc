// Faults injected into the real Linux machine: a whole run on real files,
// each fault struck into one of its file calls, ends as the same fault ends
// on the simulated PC, with the image as the fault leaves it.
#include "platform/sim/faulty_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patch/procedure.h"
#include "platform/posix/posix_machine.h"
#include "run/run.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

// The run in a child process (its end ends the process), in dir, with an
// empty answer on standard input and standard output and error to files
// ("out", "err"); its exit status.
int run_in_child(const testing::TempDir& dir, const std::vector<SimFault>& faults) {
  dir.write("answer", {'\r'});
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const int in = ::open("answer", O_RDONLY);
    const int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0)
      ::_exit(121);
    try {
      const std::unique_ptr<Platform> host = make_posix_machine();
      FaultyMachine machine(*host, faults);
      Run run(machine);
      run.start_up(patch_procedure());
    } catch (...) {
    }
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FaultyMachine, DriveFailuresOnTheLinuxMachineEndAsOnThePc) {
  using F = DriveFailure;
  struct Case {
    const char* what;
    SimCall call;
    int occurrence;
    std::optional<F> failure;
    DosError extended;
    int code;
    CallSite site;
    bool patched;
  };
  const Case cases[] = {
      {"the proving open, not ready", SimCall::kOpen, 1, F::kNotReady, kDosOk, 71,
       CallSite::kOpenInput, false},
      {"the patching open, unknown medium", SimCall::kOpen, 2, F::kUnknownMedium, kDosOk, 72,
       CallSite::kOpenBinary, false},
      {"the write, write-protected", SimCall::kWrite, 1, F::kWriteProtected, kDosOk, 70,
       CallSite::kWrite, false},
      {"the write, a write fault", SimCall::kWrite, 1, F::kWriteFault, kDosOk, 25, CallSite::kWrite,
       false},
      {"the last close, not ready", SimCall::kClose, 2, F::kNotReady, kDosOk, 71,
       CallSite::kCloseBinary, true},
      {"the proving open, shared elsewhere", SimCall::kOpen, 1, std::nullopt, kDosSharingViolation,
       70, CallSite::kOpenInput, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    dir.write(std::string(kDefaultImageName), testing::sample_image());
    SimFault fault = testing::fault(c.call, c.occurrence,
                                    c.failure ? kDosGeneralFailure : kDosAccessDenied, c.extended);
    if (c.failure) fault.critical = CriticalFailure{*c.failure, true, c.call == SimCall::kWrite};
    EXPECT_EQ(run_in_child(dir, {fault}), c.code);
    const std::vector<std::uint8_t> out = dir.read("out");
    const std::string shown(out.begin(), out.end());
    EXPECT_NE(shown.find(testing::report_line(static_cast<std::uint16_t>(c.code), c.site)),
              std::string::npos)
        << shown;
    EXPECT_EQ(dir.read(std::string(kDefaultImageName)),
              c.patched ? testing::patched(testing::sample_image()) : testing::sample_image());
  }
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A write that the Linux machine places only in part, on a real file: what
// went in is put back (the old bytes written again, the length cut back
// with a write of no bytes), or where the open could only get write access,
// the note says which new bytes stand in the image.  The run ends with 61
// all the same, and its note says what state the image is in.
TEST(FaultyMachine, AShortWriteOnTheLinuxMachineIsPutBackOrNamed) {
  SimFault cut1 = testing::fault(SimCall::kWrite, 1, kDosOk);
  cut1.short_count = 1;
  SimFault cut2 = cut1;
  cut2.short_count = 2;
  SimFault cut0 = cut1;
  cut0.short_count = 0;
  // The patching open for reading and writing refused: it steps down to
  // writing only.
  const SimFault write_only = testing::fault(SimCall::kOpen, 2, kDosAccessDenied);
  const SimFault put_back_refused = testing::fault(SimCall::kWrite, 2, kDosAccessDenied);
  const std::string kPutBack = "quorvelt: u4c-brit.d64: The disk took only part of the write: ";
  struct Case {
    const char* what;
    std::size_t length;
    std::vector<SimFault> faults;
    std::size_t bytes_left;  // of the patch, at 73215
    std::string note;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing placed", 174848, {cut0}, 0,
       kPutBack + "none of the 3 bytes at offset 73215 went in; the file is as it was\n"},
      {"read and write", 174848, {cut1}, 0,
       kPutBack + "1 of the 3 bytes at offset 73215 went in and was put back; the file is as "
                  "it was\n"},
      {"read and write, a short image grown", 1000, {cut2}, 0,
       kPutBack + "2 of the 3 bytes at offset 73215 went in and were put back; the file is as "
                  "it was\n"},
      {"write only", 174848, {write_only, cut2}, 2,
       kPutBack + "2 of the 3 bytes at offset 73215 went in, and the file, open for writing "
                  "only, could not be read to put the old bytes back: offsets 73215 to 73216 "
                  "hold 00 01 now; the rest of the file is as it was\n"},
      {"write only, a short image grown", 1000, {write_only, cut1}, 0,
       kPutBack + "1 of the 3 bytes at offset 73215 went in and was put back; the file is as "
                  "it was\n"},
      {"the old byte's write refused", 174848, {cut1, put_back_refused}, 1,
       kPutBack + "1 of the 3 bytes at offset 73215 went in, and putting it back failed: "
                  "offset 73215 may hold 00 now\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::vector<std::uint8_t> before = testing::sample_image(c.length);
    dir.write(std::string(kDefaultImageName), before);
    EXPECT_EQ(run_in_child(dir, c.faults), 61);
    EXPECT_NE(text_of(dir.read("out")).find(testing::report_line(61, CallSite::kWrite)),
              std::string::npos);
    std::vector<std::uint8_t> want = before;
    for (std::size_t i = 0; i < c.bytes_left; ++i) want[73215 + i] = kPatchBytes[i];
    EXPECT_EQ(dir.read(std::string(kDefaultImageName)), want);
    EXPECT_EQ(text_of(dir.read("err")), c.note);
  }
}

}  // namespace
}  // namespace quorvelt
