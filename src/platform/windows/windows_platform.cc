// Process, standard handles and settings of the Windows platform, and the
// machine that the program runs on.
#include "platform/windows/windows_platform.h"

#include <memory>

#include "platform/windows/win32_errors.h"
#include "platform/windows/windows_io.h"
#include "platform/windows/windows_machine.h"

namespace quorvelt {
namespace {

constexpr DWORD kStandard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// A process started without some standard handle gets the null device in
// its place, so that every handle the run uses is one.
void keep_standard_handles_open() {
  for (int i = 0; i < 3; ++i) {
    const HANDLE h = ::GetStdHandle(kStandard[i]);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = ::CreateFileW(L"NUL", i == 0 ? GENERIC_READ : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(kStandard[i], null);
  }
}

}  // namespace

std::unique_ptr<Platform> make_windows_machine() {
  keep_standard_handles_open();
  return std::make_unique<WindowsPlatform>();
}

WindowsStreams::WindowsStreams(MachineCore& core, WindowsConsole& console)
    : core_(core), console_(console) {
  for (int i = 0; i < 3; ++i) standard_[i] = ::GetStdHandle(kStandard[i]);
}

WindowsProcess::WindowsProcess(MachineCore& core, WindowsStreams& streams,
                               WindowsConsole& console)
    : core_(core), streams_(streams), console_(console) {
  // A failing drive is the critical-error call's to report: Windows shows
  // no dialog box for it, nor for a drive without a medium.
  saved_error_mode_ = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

WindowsPlatform::WindowsPlatform() { console_.take(); }

WindowsPlatform::~WindowsPlatform() { process_.give_back(); }

Version WindowsProcess::version() { return {5, 0}; }

// However the run ends, the console is given back first.  A failed run
// whose report was about the image's path then says in plain words on
// standard error which path was tried and why it failed.
void WindowsProcess::end_process(std::uint8_t status) {
  give_back();
  if (const std::optional<std::string_view> note = core_.note().at_end(status))
    write_text(::GetStdHandle(STD_ERROR_HANDLE), *note);
  ::ExitProcess(status);
}

void WindowsProcess::terminate_at_once() {
  give_back();
  ::ExitProcess(0);
}

void WindowsProcess::give_back() {
  if (given_back_) return;
  given_back_ = true;
  streams_.flush_out();
  console_.give_back();
  ::SetErrorMode(saved_error_mode_);
}

// Break checking off holds Ctrl+C and Ctrl+Break: only a keyboard wait lets
// them in, as the break key.
bool WindowsProcess::break_check() { return core_.break_check(); }

void WindowsProcess::set_break_check(bool on) {
  core_.set_break_check(on);
  if (on) {
    windows_break::release();
  } else {
    windows_break::hold();
  }
}

CriticalErrorHandler* WindowsProcess::set_critical_handler(CriticalErrorHandler* handler) {
  return core_.set_critical_handler(handler);
}

void WindowsStreams::out(const std::uint8_t* data, std::size_t n) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), n);
  if (console_.screen_is_stdout()) {
    console_.write_stream(bytes);
    return;
  }
  if (core_.output().add(bytes)) flush_out();
}

void WindowsStreams::flush_out() {
  // A reader that has gone away loses the bytes; the run goes on.
  core_.output().flush([this](std::string_view bytes) { write_whole(standard_[1], bytes); });
}

void WindowsStreams::before_wait() {
  flush_out();
  console_.prepare_wait();
}








// ---- the console (windows_console.h)

void WindowsConsoleService::console_output(std::uint8_t byte) {
  if (console_.screen_is_stdout()) {
    console_.direct_output(byte);
  } else {
    streams_.out(&byte, 1);
  }
}

bool WindowsConsoleService::key_waiting() { return console_.key_waiting(); }

KeyEvent WindowsConsoleService::read_key() {
  streams_.flush_out();
  return console_.read_key(windows_break::held());
}

void WindowsConsoleService::flush_keyboard() { console_.flush_keyboard(); }

std::uint8_t WindowsConsoleService::flush_and_read_char() {
  streams_.flush_out();
  return console_.flush_and_read_char();
}

ScreenGeometry WindowsConsoleService::screen_geometry() { return console_.geometry(); }
CellPos WindowsConsoleService::cursor_position() { return console_.display_cursor(); }
void WindowsConsoleService::set_cursor_position(CellPos pos) { console_.set_display_cursor(pos); }
void WindowsConsoleService::put_cell(CellPos pos, std::uint8_t glyph) { console_.put_cell(pos, glyph); }

void WindowsConsoleService::scroll_up(std::uint16_t top, std::uint16_t bottom) {
  console_.scroll_up(top, bottom);
}

void WindowsConsoleService::clear_row(std::uint16_t row) { console_.clear_row(row); }
CursorShape WindowsConsoleService::cursor_shape() { return console_.shape(); }
void WindowsConsoleService::set_cursor_shape(CursorShape shape) { console_.set_shape(shape); }

}  // namespace quorvelt
