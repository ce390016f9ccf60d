// Writing a whole buffer to a descriptor, across partial writes and EINTR.
#pragma once

#include <cstddef>

namespace quorvelt {

// Safe in a signal handler.  A refusal loses what is left and gives false;
// console output does not look at that.
bool write_all(int fd, const char* data, std::size_t n);

// The same for the terminal's screen, whose writes never stop the process:
// a shell that took the terminal back and set tostop would stop it
// (SIGTTOU) in the middle of its report or its end.
bool write_all_to_terminal(int fd, const char* data, std::size_t n);

}  // namespace quorvelt
