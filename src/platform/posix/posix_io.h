// Writing a whole buffer to a descriptor, across partial writes and EINTR.
#pragma once

#include <cstddef>

namespace quorvelt {

// Safe in a signal handler.  A refusal loses what is left and gives false;
// console output does not look at that.
bool write_all(int fd, const char* data, std::size_t n);

}  // namespace quorvelt
