// The three services of the page's machine, each private to its file and
// made by its factory here; the machine (web_machine.cc) puts them together
// over what they share: the core, the page (WebHost) and its screen, drive
// C: (WebDisk).  Only these services know the platform interface; WebScreen,
// WebDisk and WebHost do not.  Seen only inside this folder.
#pragma once

#include <memory>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/web/web_disk.h"
#include "platform/web/web_host.h"
#include "platform/web/web_screen.h"

namespace quorvelt {

// The process: the run's end comes back to the page (web_process.cc).
std::unique_ptr<ProcessService> make_web_process(MachineCore& core, WebHost& host,
                                                 WebScreen& screen);

// The files of drive C: in memory; standard output goes to console, as the
// console's own output does (web_files.cc).
std::unique_ptr<FileService> make_web_files(MachineCore& core, WebDisk& disk,
                                            ConsoleService& console);

// Direct output, keyboard and screen on the page (web_console.cc).
std::unique_ptr<ConsoleService> make_web_console(WebHost& host, WebScreen& screen);

}  // namespace quorvelt
