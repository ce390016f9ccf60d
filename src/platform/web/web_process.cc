// The process of the page's machine: a page has no process to end, so the
// run's end comes back to the caller of the run, with the screen shown as
// the run left it.
#include <memory>

#include "platform/web/web_machine.h"
#include "platform/web/web_services.h"

namespace quorvelt {
namespace {

class WebProcess final : public ProcessService {
 public:
  WebProcess(MachineCore& core, WebHost& host, WebScreen& screen)
      : core_(core), host_(host), screen_(screen) {}

  Version version() override { return {5, 0}; }

  [[noreturn]] void end_process(std::uint8_t status) override {
    host_.show(screen_);
    throw WebRunEnded{status};
  }

  [[noreturn]] void terminate_at_once() override {
    host_.show(screen_);
    throw WebRunEnded{-1};
  }

  bool break_check() override { return core_.break_check(); }
  void set_break_check(bool on) override { core_.set_break_check(on); }
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    return core_.set_critical_handler(handler);
  }

 private:
  MachineCore& core_;
  WebHost& host_;
  WebScreen& screen_;
};

}  // namespace

std::unique_ptr<ProcessService> make_web_process(MachineCore& core, WebHost& host,
                                                 WebScreen& screen) {
  return std::make_unique<WebProcess>(core, host, screen);
}

}  // namespace quorvelt
