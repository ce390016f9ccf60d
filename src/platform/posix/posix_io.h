// Writing a whole buffer to a descriptor, across partial writes and EINTR.
#pragma once

#include <cstddef>

namespace quorvelt {

// Safe in a signal handler.  Console output is not examined: a refusal
// simply loses what is left.
void write_all(int fd, const char* data, std::size_t n);

}  // namespace quorvelt
