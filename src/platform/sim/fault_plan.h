// The calls of a machine by kind, the faults a test injects into them, and
// the one rule by which a fault strikes a call: for the simulated PC and
// for FaultyMachine over any other machine alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace quorvelt {

// clang-format off
enum class SimCall : std::uint8_t {
  kVersion, kBreakCheck, kSetBreakCheck, kSetCriticalHandler,
  kRead, kWrite, kDeviceInfo, kSetDeviceInfo,
  kOpen, kCreate, kClose, kSeek, kExtendedError, kCurrentDrive,
  kCurrentDirectory, kDiskReset, kShortWrite, kConsoleOutput,
  kKeyWaiting, kReadKey, kFlushKeyboard, kFlushAndReadChar,
  kScreenGeometry, kCursorPosition, kSetCursorPosition, kPutCell, kScrollUp,
  kClearRow, kCursorShape, kSetCursorShape, kEndProcess, kTerminateAtOnce,
};
// clang-format on

// The call's name, as the call log writes it.
inline const char* sim_call_name(SimCall call) {
  // clang-format off
  static const char* const kNames[] = {
      "version", "break_check", "set_break_check", "set_critical_handler",
      "read", "write", "device_info", "set_device_info",
      "open", "create", "close", "seek", "extended_error", "current_drive",
      "current_directory", "disk_reset", "short_write", "console_output",
      "key_waiting", "read_key", "flush_keyboard", "flush_and_read_char",
      "screen_geometry", "cursor_position", "set_cursor_position", "put_cell",
      "scroll_up", "clear_row", "cursor_shape", "set_cursor_shape",
      "end_process", "terminate_at_once",
  };
  // clang-format on
  return kNames[static_cast<std::size_t>(call)];
}

// One injected failure: the occurrence-th call of its kind (1-based; 0 for
// every one) fails.
struct SimFault {
  SimCall call = SimCall::kOpen;
  int occurrence = 1;
  DosError error = kDosAccessDenied;         // what the call returns
  DosError extended = kDosOk;                // what the extended error then says
  std::optional<std::uint32_t> short_count;  // write: only this many go
  std::optional<CriticalFailure> critical;   // reported through the handler
};

// The calls of each kind as they are made, counted, and which fault
// strikes them.
class FaultPlan {
 public:
  // Counts a call of its kind: the first of faults that strikes it (of its
  // kind, and at its occurrence or at every one), if any.
  const SimFault* strike(const std::vector<SimFault>& faults, SimCall call);
  // Whether fault, having struck, fails its call: its drive-level failure,
  // if any, is reported to handler first (where one is installed), which
  // may leave the call by throwing, and whose kIgnore lets the call go on.
  static bool fails(const SimFault& fault, CriticalErrorHandler* handler);
  // Every call counted so far forgotten.
  void forget() { counts_.clear(); }

 private:
  std::map<SimCall, int> counts_;
};

}  // namespace quorvelt
