// The platform on a POSIX host, in three services: the process, the files
// and handles (the process's file descriptors), the console (the
// controlling terminal).  Seen only inside this folder; the program gets it
// from make_posix_machine (posix_machine.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine_core.h"
#include "platform/platform.h"
#include "platform/posix/posix_path_notes.h"
#include "platform/posix/posix_terminal.h"

namespace quorvelt {

// Standard output on its way out, shared by the file service (handle 1)
// and the console service (direct output): collected in the core's buffer
// and written in few calls, before every read of input, every wait and the
// end of the process, and when full.  When standard output is the screen,
// its bytes share the screen's buffer instead.
class PosixStreams {
 public:
  PosixStreams(MachineCore& core, PosixTerminal& terminal) : core_(core), terminal_(terminal) {}
  void out(const std::uint8_t* data, std::size_t n);
  void flush_out();
  // Standard output's own buffer alone, when it is not the screen.
  void flush_stream();
  // Before the program waits: the display cursor shown, everything written.
  void before_wait();

 private:
  MachineCore& core_;
  PosixTerminal& terminal_;
};

// The process: break checking is SIGINT's own action (posix_platform.cc).
// Its end, and the machine's, give the terminal and the signals back.
std::unique_ptr<ProcessService> make_posix_process(MachineCore& core, PosixStreams& streams,
                                                   PosixTerminal& terminal);

// The handles are the process's file descriptors (posix_files.cc).
std::unique_ptr<FileService> make_posix_files(MachineCore& core, PosixStreams& streams,
                                              PosixTerminal& terminal);

// Direct output, keyboard and screen, all on the controlling terminal
// (posix_console.cc).
std::unique_ptr<ConsoleService> make_posix_console(PosixStreams& streams,
                                                   PosixTerminal& terminal);

// The machine: the terminal, the host-neutral half, and the three services
// made of them.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform() = default;

  ProcessService& process() override { return *process_; }
  FileService& files() override { return *files_; }
  ConsoleService& console() override { return *console_; }
  NoteSink& notes() override { return notes_; }

 private:
  MachineCore core_;
  PosixTerminal terminal_;
  PosixStreams streams_{core_, terminal_};
  std::unique_ptr<ProcessService> process_ = make_posix_process(core_, streams_, terminal_);
  std::unique_ptr<FileService> files_ = make_posix_files(core_, streams_, terminal_);
  std::unique_ptr<ConsoleService> console_ = make_posix_console(streams_, terminal_);
  CoreNotes notes_{core_.note(), refused_name_note};
};


}  // namespace quorvelt
