/*
 * Drives patch_procedure() through a Run on a SimMachine and turns the exception that ends it into
 * a RunOutcome. run_on() and image_write_occurrence() build on that run, while
 * drive_failure_code() needs only a handler on a fresh machine. The count from
 * image_write_occurrence() can serve as the occurrence that fault() takes.
 */
#include "support/sim_run.h"

#include <gtest/gtest.h>

#include "files/drive_failures.h"
#include "files/file_services.h"
#include "patch/procedure.h"
#include "support/expected.h"

namespace quorvelt::testing {

RunOutcome run_observed(SimMachine& machine, RunLimits limits) {
  Run run(machine, limits);
  RunOutcome outcome;
  try {
    run.start_up(patch_procedure());
  } catch (const SimulatedExit& exit) {
    outcome.status = exit.status;
  } catch (const SimulatedKeyboardEmpty&) {
    // Not fatal, so the outcome is still filled in, with status left at -3.
    ADD_FAILURE() << "the program waited for a key that was never typed";
  }
  outcome.end_reason = run.end_reason();
  outcome.files_left = run.files().table().size();
  return outcome;
}

int run_on(SimMachine& machine, RunLimits limits) { return run_observed(machine, limits).status; }

int image_write_occurrence(const std::function<void(SimMachine&)>& set_up) {
  SimMachine probe;
  set_up(probe);
  run_observed(probe);
  int writes = 0;
  for (const SimCallRecord& r : probe.calls()) {
    if (r.call != SimCall::kWrite) continue;
    // Counted from 1: after "write 1 80" and "write 1 2", a "write 5 3" gives 3.
    ++writes;
    // "write HANDLE COUNT"
    if (r.text.rfind("write 1 ", 0) != 0) return writes;
  }
  return 0;
}

int drive_failure_code(DriveFailure failure, bool disk, bool writing) {
  SimMachine m;
  FileServices files(m);
  DriveFailureHandler handler(m, files);
  return code_of([&] { handler.on_critical_error(CriticalFailure{failure, disk, writing}); });
}

SimFault fault(SimCall call, int occurrence, DosError error, DosError extended) {
  SimFault f;
  f.call = call;
  f.occurrence = occurrence;
  f.error = error;
  f.extended = extended;
  return f;
}

}  // namespace quorvelt::testing
