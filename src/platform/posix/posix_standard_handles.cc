/*
 * Fills gaps among descriptors 0 to 2 with the null device.
 */
#include "platform/posix/posix_standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvelt {

void keep_standard_handles_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor, normally fd itself; only otherwise is it moved
    // there.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace quorvelt
