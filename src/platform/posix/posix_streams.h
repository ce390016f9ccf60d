// Standard output on its way out, shared by the file service (handle 1) and
// the console service (direct output) of the Linux machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine_core.h"
#include "platform/posix/terminal/posix_terminal.h"

namespace quorvelt {

// Collected in the core's buffer and written in few calls, before every
// read of input, every wait and the end of the process, and when full.
// When standard output is the screen, its bytes share the screen's buffer
// instead.
class PosixStreams {
 public:
  PosixStreams(MachineCore& core, PosixTerminal& terminal) : core_(core), terminal_(terminal) {}
  void out(const std::uint8_t* data, std::size_t n);
  void flush_out();
  // Standard output's own buffer alone, when it is not the screen.
  void flush_stream();
  // Before the program waits: the display cursor shown, everything written.
  void before_wait();

 private:
  MachineCore& core_;
  PosixTerminal& terminal_;
};

}  // namespace quorvelt
