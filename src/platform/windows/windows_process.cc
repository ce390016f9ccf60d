// The process of the Windows machine: its version, break checking on
// Ctrl+C and Ctrl+Break, the critical-error call and every end, which gives
// the console back.
#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/windows/windows_io.h"
#include "platform/windows/windows_services.h"

namespace quorvelt {
namespace {

// The process: break checking holds Ctrl+C and Ctrl+Break, the
// critical-error call's handler lives in the core, where the file calls
// find it.
class WindowsProcess final : public CoreProcess {
 public:
  WindowsProcess(MachineCore& core, WindowsStreams& streams, Win32Console& console)
      : CoreProcess(core), streams_(streams), console_(console) {
    // A failing drive is the critical-error call's to report: Windows shows
    // no dialog box for it, nor for a drive without a medium.
    saved_error_mode_ = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }
  // The machine's end without a call of the process's: it gives back too.
  ~WindowsProcess() override { give_back(); }

  // However the run ends, the console is given back first.  A failed run
  // whose report was about the image's path then says in plain words on
  // standard error which path was tried and why it failed.
  [[noreturn]] void end_process(std::uint8_t status) override {
    give_back();
    if (const std::optional<std::string_view> note = core_.note().at_end(status))
      write_text(::GetStdHandle(STD_ERROR_HANDLE), *note);
    ::ExitProcess(status);
  }

  [[noreturn]] void terminate_at_once() override {
    give_back();
    ::ExitProcess(0);
  }

  // Break checking off holds Ctrl+C and Ctrl+Break: only a keyboard wait
  // lets them in, as the break key.
  void set_break_check(bool on) override {
    CoreProcess::set_break_check(on);
    if (on) {
      windows_break::release();
    } else {
      windows_break::hold();
    }
  }

 private:
  // The three ends: everything written, the console given back, the error
  // mode as it was.
  void give_back() {
    if (given_back_) return;
    given_back_ = true;
    streams_.flush_out();
    console_.give_back();
    ::SetErrorMode(saved_error_mode_);
  }

  WindowsStreams& streams_;
  Win32Console& console_;
  UINT saved_error_mode_ = 0;
  bool given_back_ = false;
};

}  // namespace

std::unique_ptr<ProcessService> make_windows_process(MachineCore& core, WindowsStreams& streams,
                                                     Win32Console& console) {
  return std::make_unique<WindowsProcess>(core, streams, console);
}

}  // namespace quorvelt
