#include "platform/posix/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace quorvelt {

void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, data, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += r;
    n -= static_cast<std::size_t>(r);
  }
}

}  // namespace quorvelt
