/*
 * Gathers output in one buffer and hands it to the terminal in order, on request or once the limit
 * is reached.
 */
#include "platform/posix/terminal/terminal_screen.h"

#include "platform/posix/terminal/posix_io.h"

namespace quorvelt {

void TerminalScreen::emit(std::string_view bytes) {
  if (fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferLimit) flush();
}

void TerminalScreen::flush() {
  if (buffer_.empty()) return;
  write_all_to_terminal(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace quorvelt
