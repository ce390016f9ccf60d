// The process of the page's machine: a page has no process to end, so the
// run's end comes back to the caller of the run, with the screen shown as
// the run left it.
#include <memory>

#include "platform/web/web_machine.h"
#include "platform/web/web_services.h"

namespace quorvelt {
namespace {

// Break checking and the critical-error handler are the core's alone.
class WebProcess final : public CoreProcess {
 public:
  WebProcess(MachineCore& core, WebHost& host, WebScreen& screen)
      : CoreProcess(core), host_(host), screen_(screen) {}

  [[noreturn]] void end_process(std::uint8_t status) override {
    host_.show(screen_);
    throw WebRunEnded{status};
  }

  [[noreturn]] void terminate_at_once() override {
    host_.show(screen_);
    throw WebRunEnded{-1};
  }

 private:
  WebHost& host_;
  WebScreen& screen_;
};

}  // namespace

std::unique_ptr<ProcessService> make_web_process(MachineCore& core, WebHost& host,
                                                 WebScreen& screen) {
  return std::make_unique<WebProcess>(core, host, screen);
}

}  // namespace quorvelt
