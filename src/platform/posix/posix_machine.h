// The machine the program runs on: this Linux process, its descriptors and
// its controlling terminal, behind the platform interface.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace quorvelt {

// The process's machine.  Puts the null device on every standard handle the
// process was started without first, so that no file opened later takes
// the place of one.  Make one per process: it takes over the terminal and
// the signals while it lives, and every end gives them back.
std::unique_ptr<Platform> make_posix_machine();

}  // namespace quorvelt
