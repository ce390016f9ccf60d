/*
 * Writes the text to descriptor 1 or 2 and, on failure, gives errno's text as the reason.
 */
#include <cerrno>
#include <cstring>

#include "platform/posix/terminal/posix_io.h"
#include "standard_streams.h"

namespace quorvelt {

bool write_standard(StandardStream stream, std::string_view text, std::string& why) {
  const int fd = stream == StandardStream::kOutput ? 1 : 2;
  if (write_all(fd, text.data(), text.size())) return true;
  // Read at once, before another call can change errno.
  why = std::strerror(errno);
  return false;
}

}  // namespace quorvelt
