#include "platform/machine_core.h"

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

std::optional<std::string_view> NoteSlot::at_end(std::uint8_t status) const {
  if (status == 0 || note_.empty()) return std::nullopt;
  return std::string_view(note_);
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
