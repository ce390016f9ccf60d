// The process of the Linux machine: its version, break checking on
// SIGINT, the critical-error call and every end, which gives the terminal
// and the signals back.
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/posix/posix_services.h"
#include "platform/posix/terminal/posix_io.h"
#include "platform/posix/terminal/posix_signals.h"

namespace quorvelt {
namespace {

// The process: break checking is SIGINT's own action, the critical-error
// call's handler lives in the core, where the file calls find it.
class PosixProcess final : public CoreProcess {
 public:
  PosixProcess(MachineCore& core, PosixStreams& streams, PosixTerminal& terminal)
      : CoreProcess(core), streams_(streams), terminal_(terminal) {}
  // The machine's end without a call of the process's: it gives back too.
  ~PosixProcess() override { give_back(); }

  // However the run ends, the terminal is given back first.  A failed run
  // whose report was about the image's path then says in plain words on
  // standard error which host path was tried and why it failed; standard
  // error going nowhere does not change the exit status.
  [[noreturn]] void end_process(std::uint8_t status) override {
    give_back();
    if (const std::optional<std::string_view> note = core_.note().at_end(status)) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGPIPE, &ignore, nullptr);
      write_all(2, note->data(), note->size());
    }
    ::_exit(status);
  }

  [[noreturn]] void terminate_at_once() override {
    give_back();
    ::_exit(0);
  }

  // Break checking stands for SIGINT's own action.  Switched off, a SIGINT is
  // held: it cannot end the run in the middle of a step, and only a keyboard
  // wait lets it in, as the break key.
  void set_break_check(bool on) override {
    CoreProcess::set_break_check(on);
    if (on) {
      posix_signals::release_interrupt();
    } else {
      posix_signals::hold_interrupt();
    }
  }

  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override {
    // Taking over the critical-error call means that a write to a closed pipe
    // or past the file size limit comes back as a refusal instead of killing
    // the process; giving it back restores the signals as they were.
    if (handler != nullptr && !signals_taken_) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGPIPE, &ignore, &saved_pipe_);
      ::sigaction(SIGXFSZ, &ignore, &saved_xfsz_);
      signals_taken_ = true;
    } else if (handler == nullptr && signals_taken_) {
      // What is still waiting for standard output goes out while a reader
      // that has gone away can only refuse it, not end the process.
      streams_.flush_out();
      ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
      ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
      signals_taken_ = false;
    }
    return CoreProcess::set_critical_handler(handler);
  }

 private:
  // The three ends (the process's two and the machine's): everything
  // written, the terminal given back, SIGINT as it was.
  void give_back() {
    // What is left to write at the end (a report, the set-up's undo, the
    // note on standard error) never stops the tool, even from a background
    // whose shell set tostop.
    posix_signals::never_stop_for_output();
    streams_.flush_out();
    terminal_.give_back();
    posix_signals::release_interrupt();
  }

  PosixStreams& streams_;
  PosixTerminal& terminal_;
  bool signals_taken_ = false;
  struct sigaction saved_pipe_ {};
  struct sigaction saved_xfsz_ {};
};

}  // namespace

std::unique_ptr<ProcessService> make_posix_process(MachineCore& core, PosixStreams& streams,
                                                   PosixTerminal& terminal) {
  return std::make_unique<PosixProcess>(core, streams, terminal);
}

}  // namespace quorvelt
