// The machine the program runs on under Windows: this process, its standard
// handles, its drives and its console, behind the platform interface.
//
// Its folder holds the machine as every machine is held: this factory, the
// machine put together (windows_machine.cc), its three services, each
// private to its file (windows_process.cc, windows_files.cc,
// windows_console.cc, made by windows_services.h), and what it has beyond
// them in files named after their classes: the console (win32_console.h),
// standard output's stream (windows_streams.h), Windows' paths and errors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace quorvelt {

// The process's machine.  Make one per process: it takes over the console's
// modes, its cursor and the Ctrl+C handling while it lives, and every end
// gives them back.
std::unique_ptr<Platform> make_windows_machine();

}  // namespace quorvelt
