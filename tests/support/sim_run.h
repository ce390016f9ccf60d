// Runs the whole program, start to exit, on a simulated machine.
#pragma once

#include <string>

#include "platform/sim_machine.h"
#include "runtime/run.h"

namespace quorvelt::testing {

// The exit status; -1 for an end without a status.  Fails the test when the
// program waits for a key that was never typed.
int run_on(SimMachine& machine, RunLimits limits = {});

// The image the procedure works on in most tests: 174848 bytes of a pattern.
std::vector<std::uint8_t> sample_image(std::size_t size = 174848);

// The stream output of a run up to the prompt's "? ".
std::string dialogue_head();

}  // namespace quorvelt::testing
