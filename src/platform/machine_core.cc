#include "platform/machine_core.h"

#include <string>
#include <utility>

namespace quorvelt {

std::string NoteSlot::line(std::string_view path, std::string_view why) {
  std::string text = "quorvelt: ";
  text.append(path);
  text.append(": ");
  text.append(why);
  text.push_back('\n');
  return text;
}

namespace {

// The English name of each report the run ends with, as the BASIC run times
// of the PC called them; "Unprintable error" for a code without a text of
// its own, as there.
std::string_view report_in_english(std::uint8_t code) {
  switch (code) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

}  // namespace

std::optional<std::string_view> NoteSlot::at_end(std::uint8_t status) {
  if (status == 0 || said_) return std::nullopt;
  // A break (130) and a system too old to run on (1) are no errors.
  if (note_.empty() && status != 130 && status != 1)
    note_ = line("error " + std::to_string(status), report_in_english(status));
  text_ = lead_ + note_;
  if (text_.empty()) return std::nullopt;
  return std::string_view(text_);
}

CriticalErrorHandler* MachineCore::set_critical_handler(CriticalErrorHandler* handler) {
  return std::exchange(handler_, handler);
}

DosError MachineCore::refuse_file_call(DosError error, DosError extended,
                                       std::optional<DriveFailure> failure, bool disk,
                                       bool writing) {
  extended_ = failure ? extended_error_of(*failure) : extended;
  if (failure && handler_ != nullptr)
    handler_->on_critical_error(CriticalFailure{*failure, disk, writing});
  return error;
}

}  // namespace quorvelt
