// The page's machine put together: the core, the screen, the three
// services made of them and the page and disk that outlive it.
#include "platform/web/web_machine.h"

#include <memory>

#include "platform/web/web_services.h"

namespace quorvelt {
namespace {

class WebMachine final : public Platform {
 public:
  WebMachine(WebHost& host, WebDisk& disk)
      : process_(make_web_process(core_, host, screen_)),
        console_(make_web_console(host, screen_)),
        files_(make_web_files(core_, disk, *console_)) {}

  ProcessService& process() override { return *process_; }
  FileService& files() override { return *files_; }
  ConsoleService& console() override { return *console_; }
  // The page tells of a name it cannot take in its own words.
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  WebScreen screen_;
  std::unique_ptr<ProcessService> process_;
  std::unique_ptr<ConsoleService> console_;
  std::unique_ptr<FileService> files_;
  NoteSink notes_;
};

}  // namespace

std::unique_ptr<Platform> make_web_machine(WebHost& host, WebDisk& disk) {
  return std::make_unique<WebMachine>(host, disk);
}

}  // namespace quorvelt
