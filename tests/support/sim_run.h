// Runs the whole program, start to exit, on a simulated machine.
#pragma once

#include <string>

#include "platform/sim/sim_machine.h"
#include "run/run.h"

namespace quorvelt::testing {

// The exit status; -1 for an end without a status.  Fails the test when the
// program waits for a key that was never typed.
int run_on(SimMachine& machine, RunLimits limits = {});

// What a whole run left behind, looked at after the process ended.
struct RunOutcome {
  int status = -3;              // as run_on gives it
  std::uint16_t end_reason = 0;
  std::size_t files_left = 0;   // entries still in the run's file table
};

// As run_on, and tells what the run left behind.
RunOutcome run_observed(SimMachine& machine, RunLimits limits = {});

// The image the procedure works on in most tests: 174848 bytes of a pattern.
std::vector<std::uint8_t> sample_image(std::size_t size = 174848);

// The stream output of a run up to the prompt's "? ".
std::string dialogue_head();

}  // namespace quorvelt::testing
