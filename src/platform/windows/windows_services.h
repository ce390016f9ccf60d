// The three services of the Windows machine, each private to its file and
// made by its factory here; the machine (windows_machine.cc) puts them
// together over what they share: the core, the console and standard
// output's stream.  Seen only inside this folder.
#pragma once

#include <memory>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/windows/win32_console.h"
#include "platform/windows/windows_streams.h"

namespace quorvelt {

// The process: break checking holds Ctrl+C and Ctrl+Break
// (windows_process.cc).  Its end, and the machine's, give the console back.
std::unique_ptr<ProcessService> make_windows_process(MachineCore& core, WindowsStreams& streams,
                                                     Win32Console& console);

// The handles a table of Windows handles, the files on the Win32 file calls
// (windows_files.cc).
std::unique_ptr<FileService> make_windows_files(MachineCore& core, WindowsStreams& streams);

// Direct output, keyboard and screen on the console (windows_console.cc).
std::unique_ptr<ConsoleService> make_windows_console(WindowsStreams& streams,
                                                     Win32Console& console);

}  // namespace quorvelt
