// The machine the program runs on: this Linux process, its descriptors and
// its controlling terminal, behind the platform interface.
//
// Its folder holds the machine as every machine is held: this factory, the
// machine put together (posix_machine.cc), its three services, each private
// to its file (posix_process.cc, posix_files.cc, posix_console.cc, made by
// posix_services.h), and what it has beyond them in files named after their
// classes: the terminal (posix_terminal.h), standard output's stream
// (posix_streams.h), the host's paths and their notes.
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
