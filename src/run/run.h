// A run of the program: the services it holds, its start, and its three
// ways to end (normal, error report, break).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/text_space.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "files/drive_failures.h"
#include "files/file_services.h"
#include "platform/platform.h"

namespace quorvelt {

// The procedure that a run enters, with the identity its reports show.
struct Procedure {
  std::string_view module_name;  // eight characters
  std::uint16_t location = 0;    // where the procedure's code lies
  std::function<void(class Run&)> body;
  // The file that the procedure takes when the user names none, as a host
  // name: the machine's advice about a refused name links to it.
  std::string_view default_file_name;
};

struct RunLimits {
  std::size_t text_space = TextSpace::kDefaultCapacity;
  std::size_t open_files = 255;
};

// The exit status of a run that ends for reason: 0 normal, the ErrorCode
// after a report, 130 after the break, 1 after the start-up failure.
std::uint8_t exit_status_for(std::uint16_t end_reason);

class Run {
 public:
  explicit Run(Platform& platform, RunLimits limits = {});
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Starts the run and enters the procedure; never returns: every end goes
  // through the process service's end, which ends the process, or on a
  // machine whose run is a call of its host leaves through here by that
  // machine's own end.
  [[noreturn]] void start_up(const Procedure& procedure);

  // The normal end, the procedure's last step.
  [[noreturn]] void end_run();
  // The break end: "*Unterbrochen*" behind the typed text, then the end.
  [[noreturn]] void break_run();

  // Recorded by the procedure before each of its calls of a service.
  void enter_call(std::uint16_t call_point) { call_point_ = call_point; }

  Platform& platform() { return platform_; }
  Console& console() { return console_; }
  LineInput& input() { return input_; }
  FileServices& files() { return files_; }
  TextSpace& texts() { return texts_; }
  std::uint16_t end_reason() const { return end_reason_; }

 private:
  [[noreturn]] void report_error(std::uint16_t value);
  [[noreturn]] void finish();
  void key_prompt();
  void put_raw_message(std::uint16_t id);
  void put_raw_hex(std::uint16_t value);

  Platform& platform_;
  TextSpace texts_;
  Console console_;
  LineEditor editor_;
  LineInput input_;
  FileServices files_;
  DriveFailureHandler drive_failures_;
  CriticalErrorHandler* replaced_handler_ = nullptr;
  bool handler_installed_ = false;
  const Procedure* procedure_ = nullptr;
  std::uint16_t end_reason_ = 0;
  std::uint16_t call_point_ = 0;
  volatile std::uint32_t pause_sink_ = 0;
};

}  // namespace quorvelt
