// Runs the whole program, start to exit, on a simulated machine, and the
// faults a test injects there.
#pragma once

#include <functional>
#include <string>

#include "platform/sim/sim_machine.h"
#include "run/run.h"

namespace quorvelt::testing {

// What a whole run left behind, looked at after the process ended.
struct RunOutcome {
  int status = -3;  // the exit status; -1 for an end without one
  std::uint16_t end_reason = 0;
  std::size_t files_left = 0;  // entries still in the run's file table
};

// Runs the patch procedure on machine.  Fails the test when the program
// waits for a key that was never typed.
RunOutcome run_observed(SimMachine& machine, RunLimits limits = {});
// The exit status of such a run.
int run_on(SimMachine& machine, RunLimits limits = {});

// Which of the write calls of a whole run is the image's (the first to a
// handle other than standard output), learnt from a run on a machine that
// set_up prepares; 0 when there is none.
int image_write_occurrence(const std::function<void(SimMachine&)>& set_up);

// The code that the run's handling of a drive-level failure raises for
// failure, on a disk file (disk) or a character device.
int drive_failure_code(DriveFailure failure, bool disk, bool writing);

// A fault of the occurrence-th call of its kind (0: every one): the call
// gives error, and the extended error then says extended.
SimFault fault(SimCall call, int occurrence, DosError error, DosError extended = kDosOk);

}  // namespace quorvelt::testing
