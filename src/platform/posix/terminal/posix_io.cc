/*
 * Repeats write until the buffer is out or an error ends it; the terminal variant runs that loop
 * with SIGTTOU blocked.
 */
#include "platform/posix/terminal/posix_io.h"

#include <signal.h>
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
    // After 3 of 10 bytes, 7 remain from data + 3.
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool write_all_to_terminal(int fd, const char* data, std::size_t n) {
  sigset_t ttou;
  // Restored afterwards instead of unblocking SIGTTOU, so a block set earlier by
  // never_stop_for_output survives.
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  const bool written = write_all(fd, data, n);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return written;
}

}  // namespace quorvelt
