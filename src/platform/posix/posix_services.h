// The three services of the Linux machine, each private to its file and
// made by its factory here; the machine (posix_machine.cc) puts them
// together over what they share: the core, the controlling terminal and
// standard output's stream.  Seen only inside this folder.
#pragma once

#include <memory>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/posix/posix_streams.h"
#include "platform/posix/terminal/posix_terminal.h"

namespace quorvelt {

// The process: break checking is SIGINT's own action (posix_process.cc).
// Its end, and the machine's, give the terminal and the signals back.
std::unique_ptr<ProcessService> make_posix_process(MachineCore& core, PosixStreams& streams,
                                                   PosixTerminal& terminal);

// The handles are the process's file descriptors (posix_files.cc).
std::unique_ptr<FileService> make_posix_files(MachineCore& core, PosixStreams& streams,
                                              PosixTerminal& terminal);

// Direct output, keyboard and screen, all on the controlling terminal
// (posix_console.cc).
std::unique_ptr<ConsoleService> make_posix_console(PosixStreams& streams, PosixTerminal& terminal);

}  // namespace quorvelt
