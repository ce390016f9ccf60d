// The platform on a POSIX host, in three services: the process, the files
// and handles (the process's file descriptors), the console (the
// controlling terminal).  Seen
// only inside this folder; the program gets it from make_posix_machine
// (posix_machine.h).
#pragma once

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/machine_core.h"
#include "platform/platform.h"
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

// The process: break checking is SIGINT's own action, the critical-error
// call's handler lives in the core, where the file calls find it.
class PosixProcess final : public ProcessService {
 public:
  PosixProcess(MachineCore& core, PosixStreams& streams, PosixTerminal& terminal)
      : core_(core), streams_(streams), terminal_(terminal) {}

  Version version() override;
  [[noreturn]] void end_process(std::uint8_t status) override;
  [[noreturn]] void terminate_at_once() override;
  bool break_check() override;
  void set_break_check(bool on) override;
  CriticalErrorHandler* set_critical_handler(CriticalErrorHandler* handler) override;

  // The three ends (the process's two and the machine's destructor):
  // everything written, the terminal given back, SIGINT as it was.
  void give_back();

 private:
  MachineCore& core_;
  PosixStreams& streams_;
  PosixTerminal& terminal_;
  bool signals_taken_ = false;
  struct sigaction saved_pipe_ {};
  struct sigaction saved_xfsz_ {};
};

// The handles are the process's file descriptors (posix_files.cc).
class PosixFiles final : public FileService {
 public:
  PosixFiles(MachineCore& core, PosixStreams& streams, PosixTerminal& terminal)
      : core_(core), streams_(streams), terminal_(terminal) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override;
  CountResult write(std::uint16_t handle, const std::uint8_t* data,
                    std::uint32_t count) override;
  DeviceInfoResult device_info(std::uint16_t handle) override;
  DosError set_device_info(std::uint16_t handle, std::uint16_t info) override;
  // The host file is found by the path as typed (posix_paths.h).  A path
  // that leads nowhere, or is refused, leaves a note for the end.
  HandleResult open(const std::string& path, const TypedPath& typed,
                    AccessCode access) override;
  HandleResult create(const std::string& path, const TypedPath& typed) override;
  void name_refused(std::string_view name, NameRefusal why) override;
  void set_default_file_name(std::string_view name) override;
  DosError close(std::uint16_t handle) override;
  DosError seek(std::uint16_t handle, std::uint32_t offset) override;
  DosError extended_error() override;
  std::uint8_t current_drive() override;
  DirectoryResult current_directory(std::uint8_t drive) override;
  void disk_reset() override;

 private:
  DosError refuse(int err);
  // A refused file call (posix_files.cc).  A host error that means a failing
  // medium or device goes to the installed critical-error handler first,
  // which may leave the call by throwing.  disk: the failing thing is a disk
  // file, not a character device; writing: a write was under way.
  DosError refuse_file_call(int err, bool disk, bool writing);
  DosError refuse_write(int err, std::uint16_t handle);
  // Another program holds a lock on the file open at handle: its writes are
  // refused, with the lock violation as the extended error.
  bool refuse_locked_write(std::uint16_t handle);
  void note_refused_path(const std::string& host_path, int err);
  // Whether the open at fd of the canonical path may go on: the file an
  // open for input proved is the very file every later open of the path
  // got (posix_files.cc).
  bool keeps_proof(const std::string& path, AccessCode access, const struct stat& st);

  // An open file, by descriptor.
  struct OpenFile {
    AccessCode access = AccessCode::kRead;
    bool disk = true;            // no character device, pipe or socket
    bool locked_by_other = false;  // another program holds a lock on it
    std::string host;            // the host path, for a note
  };
  // The file that the last open for input of a canonical path proved to
  // exist.  A device has no identity to keep: any device will do then.
  struct Proof {
    bool device = false;
    dev_t device_id = 0;
    ino_t inode = 0;
    std::string host;
    bool writing_begun = false;  // an open for writing has been tried since
    const char* refused_because = nullptr;  // why a later open was refused
  };

  MachineCore& core_;  // its note is posix_path_notes.h's line
  PosixStreams& streams_;
  PosixTerminal& terminal_;
  std::map<int, OpenFile> files_;
  std::map<std::string, Proof> proofs_;
};

// Direct output, keyboard and screen, all on the controlling terminal
// (posix_console.cc).
std::unique_ptr<ConsoleService> make_posix_console(PosixStreams& streams,
                                                   PosixTerminal& terminal);

// The machine: the terminal, the host-neutral half, and the three services
// made of them.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform() = default;
  ~PosixPlatform() override;

  ProcessService& process() override { return process_; }
  FileService& files() override { return files_; }
  ConsoleService& console() override { return *console_; }

 private:
  MachineCore core_;
  PosixTerminal terminal_;
  PosixStreams streams_{core_, terminal_};
  PosixProcess process_{core_, streams_, terminal_};
  PosixFiles files_{core_, streams_, terminal_};
  std::unique_ptr<ConsoleService> console_ = make_posix_console(streams_, terminal_);
};


}  // namespace quorvelt
