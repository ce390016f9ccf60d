// The machine the program runs on in a browser's page: the page's screen
// and keyboard (through WebHost) and drive C: in memory with the picked
// image (WebDisk), behind the platform interface.
//
// Its folder holds the machine as every machine is held: this factory, the
// machine put together (web_machine.cc), its three services, each private
// to its file (web_process.cc, web_files.cc, web_console.cc, made by
// web_services.h), and what it has beyond them in files named after their
// classes: the screen (web_screen.h), the disk (web_disk.h), the page it
// runs in (web_host.h) and the keys the page hands over (web_keys.h).
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/web/web_disk.h"
#include "platform/web/web_host.h"

namespace quorvelt {

// Thrown by the machine's end of the process: a page has no process to end,
// so the run's end comes back to the caller of the run with its status.
struct WebRunEnded {
  int status = 0;  // -1: ended at once, without a status
};

// A machine for one run, on host and disk, which outlive it.
std::unique_ptr<Platform> make_web_machine(WebHost& host, WebDisk& disk);

}  // namespace quorvelt
