// The machine the program runs on under Windows: this process, its standard
// handles, its drives and its console, behind the platform interface.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace quorvelt {

// The process's machine.  Make one per process: it takes over the console's
// modes, its cursor and the Ctrl+C handling while it lives, and every end
// gives them back.
std::unique_ptr<Platform> make_windows_machine();

}  // namespace quorvelt
