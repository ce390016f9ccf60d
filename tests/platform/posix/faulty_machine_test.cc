// Faults injected into the real Linux machine: a whole run on real files,
// each fault struck into one of its file calls, ends as the same fault ends
// on the simulated PC, with the image as the fault leaves it.
#include "platform/sim/faulty_machine.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "patch/procedure.h"
#include "platform/posix/posix_machine.h"
#include "run/run.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

// The run in a child process (its end ends the process), in dir, with an
// empty answer on standard input and standard output to a file; its exit
// status.
int run_in_child(const testing::TempDir& dir, const SimFault& fault) {
  dir.write("answer", {'\r'});
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const int in = ::open("answer", O_RDONLY);
    const int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(121);
    try {
      const std::unique_ptr<Platform> host = make_posix_machine();
      FaultyMachine machine(*host, {fault});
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
      {"the write, a write fault", SimCall::kWrite, 1, F::kWriteFault, kDosOk, 25,
       CallSite::kWrite, false},
      {"the last close, not ready", SimCall::kClose, 2, F::kNotReady, kDosOk, 71,
       CallSite::kCloseBinary, true},
      {"the proving open, shared elsewhere", SimCall::kOpen, 1, std::nullopt,
       kDosSharingViolation, 70, CallSite::kOpenInput, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    dir.write(std::string(kDefaultImageName), testing::sample_image());
    SimFault fault = testing::fault(c.call, c.occurrence,
                                    c.failure ? kDosGeneralFailure : kDosAccessDenied,
                                    c.extended);
    if (c.failure) fault.critical = CriticalFailure{*c.failure, true, c.call == SimCall::kWrite};
    EXPECT_EQ(run_in_child(dir, fault), c.code);
    const std::vector<std::uint8_t> out = dir.read("out");
    const std::string shown(out.begin(), out.end());
    EXPECT_NE(shown.find(testing::report_line(static_cast<std::uint16_t>(c.code), c.site)),
              std::string::npos)
        << shown;
    EXPECT_EQ(dir.read(std::string(kDefaultImageName)),
              c.patched ? testing::patched(testing::sample_image()) : testing::sample_image());
  }
}

}  // namespace
}  // namespace quorvelt
