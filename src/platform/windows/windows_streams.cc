/*
 * Output goes straight to the console when that is standard output, and otherwise into the core's
 * buffer, which is written to the standard output handle when add() asks for it or before a wait.
 */
#include "platform/windows/windows_streams.h"

#include <string_view>

#include "platform/windows/windows_io.h"

namespace quorvelt {

WindowsStreams::WindowsStreams(MachineCore& core, Win32Console& console)
    : core_(core), console_(console) {
  standard_[0] = ::GetStdHandle(STD_INPUT_HANDLE);
  standard_[1] = ::GetStdHandle(STD_OUTPUT_HANDLE);
  standard_[2] = ::GetStdHandle(STD_ERROR_HANDLE);
}

void WindowsStreams::out(const std::uint8_t* data, std::size_t n) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), n);
  if (console_.screen_is_stdout()) {
    console_.write_stream(bytes);
    return;
  }
  if (core_.output().add(bytes)) flush_out();
}

void WindowsStreams::flush_out() {
  // A reader that has gone away loses the bytes; the run goes on.
  core_.output().flush([this](std::string_view bytes) { write_whole(standard_[1], bytes); });
}

void WindowsStreams::before_wait() {
  // Flushed first, so that text still in the buffer is out before the program waits.
  flush_out();
  console_.prepare_wait();
}

}  // namespace quorvelt
