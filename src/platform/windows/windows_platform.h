// The platform on Windows, in three services: the process, the files (on
// the Win32 file calls, the handles a table of Windows handles), the
// console (the screen and keyboard).  Seen only
// inside this folder; the program gets it from make_windows_machine
// (windows_machine.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/windows/windows_console.h"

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
class WindowsFiles final : public FileService {
 public:
  WindowsFiles(MachineCore& core, WindowsStreams& streams) : core_(core), streams_(streams) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override;
  CountResult write(std::uint16_t handle, const std::uint8_t* data,
                    std::uint32_t count) override;
  DeviceInfoResult device_info(std::uint16_t handle) override;
  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override;
  // The file is opened by the path as typed (windows_paths.h).  A path that
  // leads nowhere, or is refused, leaves a note for the end.
  HandleResult open(const std::string& path, const TypedPath& typed,
                    AccessCode access) override;
  HandleResult create(const std::string& path, const TypedPath& typed) override;
  void name_refused(std::string_view name, NameRefusal why) override;
  DosError close(std::uint16_t handle) override;
  DosError seek(std::uint16_t handle, std::uint32_t offset) override;
  DosError extended_error() override;
  std::uint8_t current_drive() override;
  DirectoryResult current_directory(std::uint8_t drive) override;
  void disk_reset() override;

 private:
  struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    AccessCode access = AccessCode::kRead;
    std::wstring path;  // as it was opened, for a note
  };
  // The file that the last open for input of a canonical path proved to
  // exist, by its volume and file index.  A device or pipe has no identity
  // to keep: any of them will do then.
  struct Proof {
    bool device = false;
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    std::wstring path;
    bool writing_begun = false;  // an open for writing has been tried since
    // Why another program kept the last open for writing out (a sharing or
    // lock violation), or ERROR_SUCCESS.
    DWORD kept_out_by = ERROR_SUCCESS;
  };

  // The Windows handle behind a platform handle; none for no open handle.
  HANDLE handle_of(std::uint16_t handle) const;
  DosError refuse(DWORD error);
  // A refused file call (windows_files.cc).  An error that means a failing
  // medium or device goes to the installed critical-error handler first,
  // which may leave the call by throwing.
  DosError refuse_file_call(DWORD error, bool disk, bool writing);
  void note_refused_path(const std::wstring& path, DWORD error);
  // A write to the file open at handle that another program's lock refused
  // gets a note naming the reason.
  void note_refused_write(std::uint16_t handle, DWORD error);
  HandleResult add_file(HANDLE handle, AccessCode access, std::wstring path);
  // Whether the open of the canonical path may go on with the handle it
  // got: the file an open for input proved is the very file every later
  // open of the path got (windows_files.cc).
  bool keeps_proof(const std::string& path, AccessCode access, HANDLE handle);
  // The Windows path of the typed path: read as code page 437, or as UTF-8
  // where only that reading finds something; an error where both do.
  DWORD typed_target(wchar_t drive, const TypedPath& typed, std::wstring& target);
  // A device name of Windows (windows_paths.h), opened as the device.
  HandleResult open_device(const std::string& device, AccessCode access);
  HandleResult refuse_missing_drive(wchar_t drive, const TypedPath& typed);
  bool drive_exists(wchar_t drive) const;

  MachineCore& core_;
  WindowsStreams& streams_;
  std::map<std::uint16_t, OpenFile> files_;
  std::map<std::string, Proof> proofs_;
};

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
  FileService& files() override { return files_; }
  ConsoleService& console() override { return console_service_; }

 private:
  MachineCore core_;
  WindowsConsole console_;
  WindowsStreams streams_{core_, console_};
  WindowsProcess process_{core_, streams_, console_};
  WindowsFiles files_{core_, streams_};
  WindowsConsoleService console_service_{streams_, console_};
};

}  // namespace quorvelt
