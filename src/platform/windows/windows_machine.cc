// The Windows machine put together: the core, the console, standard
// output's stream, the three services made of them and the notes.
#include "platform/windows/windows_machine.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_services.h"

namespace quorvelt {
namespace {

// A process started without some standard handle gets the null device in
// its place, so that every handle the run uses is one.
void keep_standard_handles_open() {
  constexpr DWORD kStandard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE h = ::GetStdHandle(kStandard[i]);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE null =
        ::CreateFileW(L"NUL", i == 0 ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(kStandard[i], null);
  }
}

// A name that breaks the rules has no short name to link to on Windows.
std::string refused_name_words(std::string_view name, NameRefusal why, std::string_view) {
  return windows_refused_name_note(name, why);
}

// The notes of the core; on a console that goes away with the process, the
// note of a failed run on the screen before the key prompt, where it is
// read before the window closes.
class WindowsNotes final : public NoteSink {
 public:
  WindowsNotes(NoteSlot& slot, Win32Console& console) : slot_(slot), console_(console) {}

  void name_refused(std::string_view name, NameRefusal why) override {
    core_notes_.name_refused(name, why);
  }
  void set_default_file_name(std::string_view name) override {
    core_notes_.set_default_file_name(name);
  }
  void set_command_line_note(std::string_view line) override {
    core_notes_.set_command_line_note(line);
  }

  void before_key_prompt(std::uint8_t status) override {
    DWORD processes[2];
    DWORD mode = 0;
    const bool stderr_on_console = ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    if (!note_before_key_prompt(::GetConsoleProcessList(processes, 2), stderr_on_console)) return;
    const std::optional<std::string_view> note = slot_.at_end(status);
    if (!note) return;
    console_.write_note(wide_of_utf8(*note));
    slot_.mark_said();
  }

 private:
  NoteSlot& slot_;
  Win32Console& console_;
  CoreNotes core_notes_{slot_, refused_name_words};
};

class WindowsMachine final : public Platform {
 public:
  WindowsMachine() { console_.take(); }

  ProcessService& process() override { return *process_; }
  FileService& files() override { return *files_; }
  ConsoleService& console() override { return *console_service_; }
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  Win32Console console_;
  WindowsStreams streams_{core_, console_};
  std::unique_ptr<ProcessService> process_ = make_windows_process(core_, streams_, console_);
  std::unique_ptr<FileService> files_ = make_windows_files(core_, streams_);
  std::unique_ptr<ConsoleService> console_service_ = make_windows_console(streams_, console_);
  WindowsNotes notes_{core_.note(), console_};
};

}  // namespace

std::unique_ptr<Platform> make_windows_machine() {
  keep_standard_handles_open();
  return std::make_unique<WindowsMachine>();
}

}  // namespace quorvelt
