// The simulated PC's process: its version and break checking as the test
// set them, the critical-error handler in the core, and an end that comes
// back to the test as SimulatedExit.
#include <memory>
#include <string>

#include "platform/sim/sim_machine.h"

namespace quorvelt {

class SimMachine::Process final : public ProcessService {
 public:
  explicit Process(SimMachine& m) : m_(m) {}

  Version version() override {
    m_.enter(SimCall::kVersion, "version");
    return m_.version_reported;
  }

  [[noreturn]] void end_process(std::uint8_t status) override {
    m_.enter(SimCall::kEndProcess, "end_process " + std::to_string(status));
    m_.exit_status_ = status;
    throw SimulatedExit{status};
  }

  [[noreturn]] void terminate_at_once() override {
    m_.enter(SimCall::kTerminateAtOnce, "terminate_at_once");
    m_.exit_status_ = -1;
    throw SimulatedExit{-1};
  }

  bool break_check() override {
    m_.enter(SimCall::kBreakCheck, "break_check");
    return m_.core_.break_check();
  }

  void set_break_check(bool on) override {
    m_.enter(SimCall::kSetBreakCheck, std::string("set_break_check ") + (on ? "1" : "0"));
    m_.core_.set_break_check(on);
  }

  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    m_.enter(SimCall::kSetCriticalHandler,
             handler == nullptr ? "set_critical_handler none" : "set_critical_handler");
    return m_.core_.set_critical_handler(handler);
  }

 private:
  SimMachine& m_;
};

std::unique_ptr<ProcessService> SimMachine::make_process(SimMachine& m) {
  return std::make_unique<Process>(m);
}

}  // namespace quorvelt
