/*
 * Loops on write, moving the pointer and the count together until nothing is left or a call fails.
 */
#include "platform/posix/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace quorvelt {

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, data, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace quorvelt
