// The machine the program runs on in a browser's page: the page's screen
// and keyboard (through WebHost) and drive C: in memory with the picked
// image (WebDisk), behind the platform interface.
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
