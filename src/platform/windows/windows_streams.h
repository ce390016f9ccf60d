// Standard output on its way out, shared by the file service (handle 1) and
// the console service (direct output) of the Windows machine, and the
// standard handles as the process was started with them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/machine_core.h"
#include "platform/windows/win32_console.h"

namespace quorvelt {

// Collected in the core's buffer and written in few calls, or given to the
// console when it is the screen.
class WindowsStreams {
 public:
  WindowsStreams(MachineCore& core, Win32Console& console);
  // The standard handles as the process was started with them (0 to 2).
  HANDLE standard(std::uint16_t handle) const { return standard_[handle]; }
  void out(const std::uint8_t* data, std::size_t n);
  void flush_out();
  // Before the program waits: the display cursor shown, everything written.
  void before_wait();

 private:
  MachineCore& core_;
  Win32Console& console_;
  HANDLE standard_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace quorvelt
