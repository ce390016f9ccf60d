// The Linux machine put together: the core, the controlling terminal,
// standard output's stream, the three services made of them and the notes.
#include "platform/posix/posix_machine.h"

#include <memory>

#include "platform/posix/posix_path_notes.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/posix_standard_handles.h"

namespace quorvelt {
namespace {

class PosixMachine final : public Platform {
 public:
  ProcessService& process() override { return *process_; }
  FileService& files() override { return *files_; }
  ConsoleService& console() override { return *console_; }
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  PosixTerminal terminal_;
  PosixStreams streams_{core_, terminal_};
  std::unique_ptr<ProcessService> process_ = make_posix_process(core_, streams_, terminal_);
  std::unique_ptr<FileService> files_ = make_posix_files(core_, streams_, terminal_);
  std::unique_ptr<ConsoleService> console_ = make_posix_console(streams_, terminal_);
  CoreNotes notes_{core_.note(), refused_name_note};
};

}  // namespace

std::unique_ptr<Platform> make_posix_machine() {
  keep_standard_handles_open();
  return std::make_unique<PosixMachine>();
}

}  // namespace quorvelt
