#include "support/sim_run.h"

#include <gtest/gtest.h>

#include "patch/procedure.h"

namespace quorvelt::testing {

int run_on(SimMachine& machine, RunLimits limits) {
  Run run(machine, limits);
  try {
    run.start_up(patch_procedure());
  } catch (const SimulatedExit& exit) {
    return exit.status;
  } catch (const SimulatedKeyboardEmpty&) {
    ADD_FAILURE() << "the program waited for a key that was never typed";
  }
  return -3;
}

RunOutcome run_observed(SimMachine& machine, RunLimits limits) {
  Run run(machine, limits);
  RunOutcome outcome;
  try {
    run.start_up(patch_procedure());
  } catch (const SimulatedExit& exit) {
    outcome.status = exit.status;
  } catch (const SimulatedKeyboardEmpty&) {
    ADD_FAILURE() << "the program waited for a key that was never typed";
  }
  outcome.end_reason = run.end_reason();
  outcome.files_left = run.files().table().size();
  return outcome;
}

std::vector<std::uint8_t> sample_image(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return data;
}

std::string dialogue_head() {
  return "WARNING !! this CHNGES the file whose name you give now!!\r\n"
         "Make sure it IS a Ultima IV britannia disk .d64-image !!\r\n"
         "\r\n"
         "Path to disk image of U4 britannia disk\r\n"
         "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? ";
}

}  // namespace quorvelt::testing
