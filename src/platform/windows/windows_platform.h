// The platform on Windows, in three services: the process, the files (on
// the Win32 file calls, the handles a table of Windows handles), the
// console (the screen and keyboard).  Seen only
// inside this folder; the program gets it from make_windows_machine
// (windows_machine.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_paths.h"

namespace quorvelt {

// Standard output on its way out, shared by the file service (handle 1)
// and the console service (direct output): collected in the core's buffer
// and written in few calls, or given to the console when it is the screen.
class WindowsStreams {
 public:
  WindowsStreams(MachineCore& core, WindowsConsole& console);
  // The standard handles as the process was started with them (0 to 2).
  HANDLE standard(std::uint16_t handle) const { return standard_[handle]; }
  void out(const std::uint8_t* data, std::size_t n);
  void flush_out();
  // Before the program waits: the display cursor shown, everything written.
  void before_wait();

 private:
  MachineCore& core_;
  WindowsConsole& console_;
  HANDLE standard_[3] = {nullptr, nullptr, nullptr};
};

// The process: break checking holds Ctrl+C and Ctrl+Break, the
// critical-error call's handler lives in the core, where the file calls
// find it.
class WindowsProcess final : public ProcessService {
 public:
  WindowsProcess(MachineCore& core, WindowsStreams& streams, WindowsConsole& console);

  Version version() override;
  [[noreturn]] void end_process(std::uint8_t status) override;
  [[noreturn]] void terminate_at_once() override;
  bool break_check() override;
  void set_break_check(bool on) override;
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override;

  // The three ends: everything written, the console given back, the error
  // mode as it was.
  void give_back();

 private:
  MachineCore& core_;
  WindowsStreams& streams_;
  WindowsConsole& console_;
  UINT saved_error_mode_ = 0;
  bool given_back_ = false;
};

// The handles a table of Windows handles, the files on the Win32 file calls
// (windows_files.cc).
std::unique_ptr<FileService> make_windows_files(MachineCore& core, WindowsStreams& streams);


// Direct output, keyboard and screen on the console (windows_console.h).
class WindowsConsoleService final : public ConsoleService {
 public:
  WindowsConsoleService(WindowsStreams& streams, WindowsConsole& console)
      : streams_(streams), console_(console) {}

  void console_output(std::uint8_t byte) override;
  bool key_waiting() override;
  KeyEvent read_key() override;
  void flush_keyboard() override;
  std::uint8_t flush_and_read_char() override;
  ScreenGeometry screen_geometry() override;
  CellPos cursor_position() override;
  void set_cursor_position(CellPos pos) override;
  void put_cell(CellPos pos, std::uint8_t glyph) override;
  void scroll_up(std::uint16_t top, std::uint16_t bottom) override;
  void clear_row(std::uint16_t row) override;
  CursorShape cursor_shape() override;
  void set_cursor_shape(CursorShape shape) override;

 private:
  WindowsStreams& streams_;
  WindowsConsole& console_;
};

// The machine: the console, the host-neutral half, and the three services
// made of them.
class WindowsPlatform final : public Platform {
 public:
  WindowsPlatform();
  ~WindowsPlatform() override;

  ProcessService& process() override { return process_; }
  FileService& files() override { return *files_; }
  ConsoleService& console() override { return console_service_; }
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  WindowsConsole console_;
  WindowsStreams streams_{core_, console_};
  WindowsProcess process_{core_, streams_, console_};
  std::unique_ptr<FileService> files_ = make_windows_files(core_, streams_);
  WindowsConsoleService console_service_{streams_, console_};
  // A name that breaks the rules has no short name to link to on Windows.
  CoreNotes notes_{core_.note(), [](std::string_view name, NameRefusal why, std::string_view) {
                     return windows_refused_name_note(name, why);
                   }};
};

}  // namespace quorvelt
