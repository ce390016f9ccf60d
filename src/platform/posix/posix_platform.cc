// Process, standard handles and settings of the POSIX platform, and the
// machine that the program runs on.
#include "platform/posix/posix_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/posix_machine.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_standard_handles.h"

namespace quorvelt {
namespace {

// Standard output's buffer is written out once it holds this many bytes.
constexpr std::size_t kStdoutBufferLimit = 4096;

}  // namespace

std::unique_ptr<Platform> make_posix_machine() {
  keep_standard_handles_open();
  return std::make_unique<PosixPlatform>();
}

PosixPlatform::PosixPlatform() = default;

PosixPlatform::~PosixPlatform() { give_back(); }

Version PosixPlatform::version() { return {5, 0}; }

// However the run ends, the terminal is given back first.  A failed run
// whose report was about the image's path then says in plain words on
// standard error which host path was tried and why it failed; standard
// error going nowhere does not change the exit status.
void PosixPlatform::end_process(std::uint8_t status) {
  give_back();
  if (status != 0 && !path_note_.empty()) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    write_all(2, path_note_.data(), path_note_.size());
  }
  ::_exit(status);
}

void PosixPlatform::terminate_at_once() {
  give_back();
  ::_exit(0);
}

void PosixPlatform::give_back() {
  // What is left to write at the end (a report, the set-up's undo, the
  // note on standard error) never stops the tool, even from a background
  // whose shell set tostop.
  posix_signals::never_stop_for_output();
  flush_out();
  terminal_.give_back();
  posix_signals::release_interrupt();
}

// Break checking stands for SIGINT's own action.  Switched off, a SIGINT is
// held: it cannot end the run in the middle of a step, and only a keyboard
// wait lets it in, as the break key.
bool PosixPlatform::break_check() { return break_check_; }

void PosixPlatform::set_break_check(bool on) {
  break_check_ = on;
  if (on) {
    posix_signals::release_interrupt();
  } else {
    posix_signals::hold_interrupt();
  }
}

CriticalErrorHandler* PosixPlatform::set_critical_handler(
    CriticalErrorHandler* handler) {
  // Taking over the critical-error call means that a write to a closed pipe
  // or past the file size limit comes back as a refusal instead of killing
  // the process; giving it back restores the signals as they were.
  if (handler != nullptr && !signals_taken_) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_pipe_);
    ::sigaction(SIGXFSZ, &ignore, &saved_xfsz_);
    signals_taken_ = true;
  } else if (handler == nullptr && signals_taken_) {
    // What is still waiting for standard output goes out while a reader
    // that has gone away can only refuse it, not end the process.
    flush_out();
    ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
    ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    signals_taken_ = false;
  }
  CriticalErrorHandler* previous = handler_;
  handler_ = handler;
  return previous;
}

void PosixPlatform::out(const std::uint8_t* data, std::size_t n) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), n);
  if (terminal_.screen_is_stdout()) {
    terminal_.screen().emit_untracked(bytes);
    return;
  }
  out_.append(bytes);
  if (out_.size() >= kStdoutBufferLimit) flush_out();
}

void PosixPlatform::flush_out() {
  terminal_.screen().flush();
  flush_stream();
}

void PosixPlatform::flush_stream() {
  if (out_.empty()) return;
  write_all(1, out_.data(), out_.size());
  out_.clear();
}

void PosixPlatform::before_wait() {
  flush_out();
  terminal_.screen().prepare_wait();
}

DosError PosixPlatform::refuse(int err) {
  const MappedError mapped = map_errno(err);
  last_extended_ = mapped.extended;
  return mapped.error;
}

CountResult PosixPlatform::read(std::uint16_t handle, std::uint8_t* buffer,
                                std::uint32_t count) {
  before_wait();
  if (handle == kStdinHandle && terminal_.keyboard_reads_lines())
    return {terminal_.keyboard().read_line(buffer, count), kDosOk};
  for (;;) {
    const ssize_t r = ::read(handle, buffer, count);
    if (r >= 0) return {static_cast<std::uint32_t>(r), kDosOk};
    if (errno == EINTR) continue;
    return {0, refuse(errno)};
  }
}

CountResult PosixPlatform::write(std::uint16_t handle, const std::uint8_t* data,
                                 std::uint32_t count) {
  if (handle == kStdoutHandle) {
    out(data, count);
    return {count, kDosOk};
  }
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t r = ::write(handle, data + done, count - done);
    if (r > 0) {
      done += static_cast<std::uint32_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // A full disk or the file size limit: the PC's write reports the bytes
    // it could place, without an error.
    if (r == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
    // A failing medium is reported even when part of the data went.
    if (done > 0 && !drive_failure_of(errno, true)) break;
    return {0, refuse_write(errno, handle)};
  }
  return {done, kDosOk};
}

DeviceInfoResult PosixPlatform::device_info(std::uint16_t handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return {0, refuse(errno)};
  // A pipe or a socket has no positions and takes bytes as they come: a
  // character device, never the console.
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {kDevInfoDevice, kDosOk};
  if (!S_ISCHR(st.st_mode)) return {0x0002, kDosOk};  // a file on drive C:
  if (::isatty(handle))
    return {kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput,
            kDosOk};
  struct stat null_st {};
  if (::stat("/dev/null", &null_st) == 0 && null_st.st_rdev == st.st_rdev)
    return {kDevInfoDevice | kDevInfoNul, kDosOk};
  return {kDevInfoDevice, kDosOk};
}

DosError PosixPlatform::set_device_info(std::uint16_t, std::uint16_t) {
  return kDosOk;  // raw transfer is all a host descriptor knows
}

DosError PosixPlatform::extended_error() { return last_extended_; }

}  // namespace quorvelt
