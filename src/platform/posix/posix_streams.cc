/*
 * Routes standard output into the screen's buffer when both are the same terminal, else into the
 * core's buffer, which goes to descriptor 1 when add asks for it or on a flush.
 */
#include "platform/posix/posix_streams.h"

#include <string_view>

#include "platform/posix/terminal/posix_io.h"

namespace quorvelt {

void PosixStreams::out(const std::uint8_t* data, std::size_t n) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), n);
  if (terminal_.screen_is_stdout()) {
    terminal_.screen().emit_untracked(bytes);
    return;
  }
  if (core_.output().add(bytes)) flush_out();
}

void PosixStreams::flush_out() {
  terminal_.screen().flush();
  flush_stream();
}

void PosixStreams::flush_stream() {
  core_.output().flush([](std::string_view bytes) { write_all(1, bytes.data(), bytes.size()); });
}

void PosixStreams::before_wait() {
  // Pending output goes first, then the cursor is settled.
  flush_out();
  terminal_.screen().prepare_wait();
}

}  // namespace quorvelt
