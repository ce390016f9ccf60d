// File calls of the POSIX platform.
//
// The file that is patched is the file that was proved: an open for input
// keeps the identity (device and inode) of what it opened (proof_book.h),
// and every later open checks the descriptor it got against it, whatever
// path it was asked for, so that a name swapped between the two opens
// (another file, a link, the file gone, a folder on the way renamed) leads
// to nothing written and nothing created.  A file opened
// for writing takes advisory locks (an open file description's record lock
// and flock) at once, and one that another program holds a lock on is not
// written.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_path_notes.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_services.h"
#include "platform/proof_book.h"
#include "platform/proof_notes.h"
#include "platform/short_write_words.h"

namespace quorvelt {
namespace {

int open_flags(AccessCode access) {
  switch (access) {
    case AccessCode::kRead: return O_RDONLY;
    case AccessCode::kWrite: return O_WRONLY;
    case AccessCode::kReadWrite: return O_RDWR;
  }
  return O_RDONLY;
}

// A disk file, as the critical-error call tells them apart, is anything but
// a character device, a pipe or a socket.
bool disk_mode(mode_t mode) { return !S_ISCHR(mode) && !S_ISFIFO(mode) && !S_ISSOCK(mode); }

bool disk_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || disk_mode(st.st_mode);
}

bool disk_handle(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || disk_mode(st.st_mode);
}

// Whether another program holds a lock on the file open for writing at fd.
// Each lock taken here lasts until the descriptor is closed; a file system
// that keeps no locks (ENOLCK, EOPNOTSUPP) is written without them.
bool locked_by_other(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) return true;
  // On NFS flock is itself a record lock: the one just taken covers it, and
  // a flock would only meet that.
  struct statfs fs {};
  if (::fstatfs(fd, &fs) == 0 && fs.f_type == NFS_SUPER_MAGIC) return false;
  return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The file size limit of this process, in bytes; none where it has none.
std::optional<std::uint64_t> file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  return limit.rlim_cur;
}

std::string file_size_limit_words(std::uint64_t limit) {
  return "The file size limit of this process (" + std::to_string(limit) +
         " bytes, ulimit -f) ends before the write does";
}

// Why the host placed only part of a write, by its error.
std::string why_cut(int err) {
  if (err == EFBIG) {
    if (const std::optional<std::uint64_t> limit = file_size_limit())
      return file_size_limit_words(*limit);
    return "The write would pass the largest file its file system holds";
  }
  if (err == EDQUOT) return "The disk quota of this user has no room for the write";
  return "The file system has no room for the write";
}

// Why a write of count bytes at fd's position would not place them all,
// where the host can tell beforehand; empty where it may.  The blocks the
// write needs that the file lacks (behind its end, or in a hole) are taken
// here, so that the write cannot run out of them; blocks the file holds
// need nothing, and a file system that cannot take them ahead is written
// without.
std::string why_no_room(int fd, std::uint32_t count) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return {};  // a pipe: it takes what it takes
  if (const std::optional<std::uint64_t> limit = file_size_limit();
      limit && static_cast<std::uint64_t>(at) + count > *limit) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return file_size_limit_words(*limit);
  }
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, count) != 0 && (errno == ENOSPC || errno == EDQUOT))
    return why_cut(errno);
  return {};
}

#ifdef QUORVELT_TEST_HOOKS
// Only in the test build (quorvelt_hooked, never the released program):
// once a file has been proved, before the working directory's name is read
// again (the path of the patch is built anew from it) or, for a path that
// needs none, before the first open that may write, the program tells the
// test on the descriptor that QUORVELT_HOOK_FD names and waits for its
// answer there, so that a test can change the folders between the proof
// and the patch.
void pause_for_test_before_writing() {
  static bool paused = false;
  const char* fd_text = ::getenv("QUORVELT_HOOK_FD");
  if (paused || fd_text == nullptr) return;
  paused = true;
  const int fd = ::atoi(fd_text);
  char byte = 'o';
  if (::write(fd, &byte, 1) != 1) return;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}
#endif

// Room for the path of the working directory: the longest path Linux gives.
constexpr std::size_t kWorkingDirectoryRoom = 4096;

// The note for a lookup that gave nothing.
std::string note_of(const HostPath& failed) {
  return failed.tried_dos_path ? dos_path_note(failed.tried, failed.why)
                               : path_note(failed.tried, failed.why);
}

// The identity of a file by its status; none for a device, a pipe or a
// socket.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
using Opened = ProofBook<FileIdentity>::Opened;

Opened opened_of(const struct stat& st) {
  if (!disk_mode(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

int open_host(const std::string& path, AccessCode access) {
  // Without O_NONBLOCK a pipe with nobody at its other end would hold the
  // open forever; it is switched off again once the open is made.
  return ::open(path.c_str(), open_flags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

class PosixFiles final : public FileService {
 public:
  PosixFiles(MachineCore& core, PosixStreams& streams, PosixTerminal& terminal)
      : core_(core), streams_(streams), terminal_(terminal) {}

  CountResult read(std::uint16_t handle, std::uint8_t* buffer, std::uint32_t count) override {
    streams_.before_wait();
    if (handle == kStdinHandle && terminal_.keyboard_reads_lines()) {
      const std::uint32_t got = terminal_.keyboard().read_line(buffer, count);
      if (got == 0) core_.note().set(input_ended_note(true));
      return {got, kDosOk};
    }
    for (;;) {
      const ssize_t r = ::read(handle, buffer, count);
      if (r == 0 && handle == kStdinHandle) core_.note().set(input_ended_note(false));
      if (r >= 0) return {static_cast<std::uint32_t>(r), kDosOk};
      if (errno == EINTR) continue;
      const int err = errno;
      note_failed_call(handle, err);
      return {0, refuse(err)};
    }
  }

  CountResult write(std::uint16_t handle, const std::uint8_t* data, std::uint32_t count) override {
    if (handle == kStdoutHandle) {
      streams_.out(data, count);
      return {count, kDosOk};
    }
    if (refuse_locked_write(handle)) return {0, kDosAccessDenied};
    if (count == 0) return {0, set_length_at_position(handle)};
    if (std::string why = why_no_room(handle, count); !why.empty()) {
      short_reasons_.cut(handle, std::move(why));
      return {0, kDosOk};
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
      if (r == 0) {
        short_reasons_.cut(handle, kShortWithoutReason);
        break;
      }
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
        short_reasons_.cut(handle, why_cut(errno));
        break;
      }
      // A failing medium is reported even when part of the data went.
      if (done > 0 && !drive_failure_of(errno, true)) break;
      return {0, refuse_write(errno, handle)};
    }
    return {done, kDosOk};
  }

  DeviceInfoResult device_info(std::uint16_t handle) override {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return {0, refuse(errno)};
    // A pipe or a socket has no positions and takes bytes as they come: a
    // character device, never the console.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {kDevInfoDevice, kDosOk};
    if (!S_ISCHR(st.st_mode)) return {kDevInfoDriveC, kDosOk};
    if (::isatty(handle))
      return {kDevInfoDevice | kDevInfoConsoleInput | kDevInfoConsoleOutput, kDosOk};
    struct stat null_st {};
    if (::stat("/dev/null", &null_st) == 0 && null_st.st_rdev == st.st_rdev)
      return {kDevInfoDevice | kDevInfoNul, kDosOk};
    return {kDevInfoDevice, kDosOk};
  }

  DosError set_device_info(std::uint16_t, std::uint16_t) override {
    return kDosOk;  // raw transfer is all a host descriptor knows
  }

  // The host file is found by the path as typed (posix_paths.h), held to
  // the file proved (proof_book.h) and admitted: no folder is a file here,
  // and one that another program holds a lock on is opened but not
  // written.  A refused open leaves a note for the end.
  HandleResult open(const std::string& path, const TypedPath& typed, AccessCode access) override {
#ifdef QUORVELT_TEST_HOOKS
    if (access != AccessCode::kRead) pause_for_test_before_writing();
#endif
    const auto [proving, held] = book_.begin_open(access);
    Entry entry;
    std::optional<Refusal> refused = find_entry(path, typed, access, held, entry);
    if (!refused && held && !book_.admits(opened_of(entry.st))) {
      // Another file stands under the name now: the file proved is not
      // there, as far as this run is concerned.
      refused = Refusal{ENOENT, kDosOk, true, path_note(proved_host_, kChangedMeanwhile)};
    }
    if (!refused && S_ISDIR(entry.st.st_mode)) refused = refused_path(entry.host, EISDIR, true);
    if (refused) return refuse_open(entry.fd, *refused);
    if (proving) {
      book_.record(opened_of(entry.st));
      proved_host_ = entry.host;
    }
    OpenFile file{access, disk_mode(entry.st.st_mode), false, entry.host};
    if (access != AccessCode::kRead) {
      // A refusal before this open (a step down from read and write)
      // matters no longer once the file may be written.
      core_.note().clear();
      if (S_ISREG(entry.st.st_mode)) file.locked_by_other = locked_by_other(entry.fd);
    }
    files_[entry.fd] = std::move(file);
    return {static_cast<std::uint16_t>(entry.fd), kDosOk};
  }

  HandleResult create(const std::string& path, const TypedPath& typed) override {
    // Once a file has been proved, the only file to write is that one:
    // nothing is made, whatever path is asked for and whatever it leads to
    // now (a link planted meanwhile).  The open before said why, where it
    // found another file.
    if (book_.proved()) {
      if (core_.note().empty()) core_.note().set(path_note(proved_host_, kGoneMeanwhile));
      return {0, refuse(ENOENT)};
    }
    const HostPath host = host_path_of(path, typed, Lookup::kCreate);
    if (host.error != kDosOk) return refuse_open(-1, Refusal{0, host.error, true, note_of(host)});
    const int fd =
        ::open(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      const int err = errno;
      return refuse_open(-1, refused_path(host.path, err, disk_path(host.path)));
    }
    core_.note().clear();
    files_[fd] = OpenFile{AccessCode::kReadWrite, true, false, host.path};
    return {static_cast<std::uint16_t>(fd), kDosOk};
  }

  void short_write(std::uint16_t handle, const ShortWrite& cut) override {
    const auto it = files_.find(handle);
    if (it == files_.end()) return;
    core_.note().set(path_note(it->second.host, short_reasons_.words(handle, cut)));
  }

  DosError close(std::uint16_t handle) override {
    short_reasons_.forget(handle);
    const auto it = files_.find(handle);
    if (it == files_.end()) return refuse(EBADF);
    const bool written = it->second.access != AccessCode::kRead;
    const bool disk = it->second.disk;
    const std::string host = std::move(it->second.host);
    files_.erase(it);
    // A file that may have been written goes to stable storage before its
    // close counts as done, so that a reported success survives a crash.
    // Devices and pipes that cannot be synced say so with EINVAL or EROFS.
    int flush_error = 0;
    if (written && ::fsync(handle) != 0 && errno != EINVAL && errno != EROFS) flush_error = errno;
    if (::close(handle) != 0 && errno != EINTR && flush_error == 0) flush_error = errno;
    // The descriptor is gone either way: a failure is reported after the close.
    if (flush_error == 0) return kDosOk;
    core_.note().set(path_note(
        host, std::string(host_error_words(flush_error)) +
                  (written ? "; what was written to it may not have reached the disk" : "")));
    return refuse_file_call(flush_error, disk, written);
  }

  PositionResult seek(std::uint16_t handle, std::uint32_t offset, SeekOrigin origin) override {
    const off_t at = ::lseek(handle, static_cast<off_t>(offset),
                             origin == SeekOrigin::kEnd ? SEEK_END : SEEK_SET);
    if (at < 0) {
      const int err = errno;
      note_failed_call(handle, err);
      return {0, refuse_file_call(err, disk_handle(handle), false)};
    }
    return {static_cast<std::uint32_t>(std::min<off_t>(at, 0xFFFFFFFF)), kDosOk};
  }

  DosError extended_error() override { return core_.extended_error(); }

  std::uint8_t current_drive() override { return 2; }

  DirectoryResult current_directory(std::uint8_t drive) override {
#ifdef QUORVELT_TEST_HOOKS
    if (book_.proved()) pause_for_test_before_writing();
#endif
    if (drive != 0 && drive != 3) {
      core_.note().set(missing_drive_note(drive));
      return {"", kDosInvalidDrive};
    }
    char buffer[kWorkingDirectoryRoom];
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
      core_.note().set(working_directory_note(errno));
      return {"", kDosPathNotFound};
    }
    return {dos_directory_of(buffer), kDosOk};
  }

  void disk_reset() override { ::sync(); }

 private:
  DosError refuse(int err) {
    const MappedError mapped = map_errno(err);
    return core_.refuse(mapped.error, mapped.extended);
  }

  // A refused file call.  A host error that means a failing medium or
  // device goes to the critical-error handler installed through the
  // process service (held by the core) first, which may leave the call by
  // throwing.  disk: the failing thing is a disk file, not a character
  // device; writing: a write was under way.
  DosError refuse_file_call(int err, bool disk, bool writing) {
    const MappedError mapped = map_errno(err);
    return core_.refuse_file_call(mapped.error, mapped.extended, drive_failure_of(err, writing),
                                  disk, writing);
  }

  // A write of no bytes: the file ends at the descriptor's position.  A
  // device or a pipe has no length to set.
  DosError set_length_at_position(std::uint16_t handle) {
    const auto it = files_.find(handle);
    if (it == files_.end() || it->second.access == AccessCode::kRead)
      return refuse_write(EBADF, handle);
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at >= 0 && ::ftruncate(handle, at) == 0) return kDosOk;
    if (errno == EINVAL || errno == ESPIPE) return kDosOk;
    return refuse_write(errno, handle);
  }

  DosError refuse_write(int err, std::uint16_t handle) {
    const auto it = files_.find(handle);
    // A file opened for reading only, after its opens for writing were
    // refused, keeps the note that says why they were.
    if (it == files_.end() || it->second.access != AccessCode::kRead || core_.note().empty())
      note_failed_call(handle, err);
    return refuse_file_call(err, it != files_.end() ? it->second.disk : disk_handle(handle), true);
  }

  // Another program holds a lock on the file open at handle: its writes are
  // refused, with the lock violation as the extended error.
  bool refuse_locked_write(std::uint16_t handle) {
    const auto it = files_.find(handle);
    if (it == files_.end() || !it->second.locked_by_other) return false;
    core_.note().set(path_note(it->second.host, kLockedByOther));
    core_.refuse(kDosAccessDenied, kDosLockViolation);
    return true;
  }

  // A call on the open handle failed with err: the note names its file, or
  // the standard stream, and the host's reason.
  void note_failed_call(std::uint16_t handle, int err) {
    const auto it = files_.find(handle);
    core_.note().set(path_note(it != files_.end() ? it->second.host : stream_name(handle),
                               host_error_words(err)));
  }

  // The host entry that an open found: its path, the descriptor it got and
  // the entry's status.
  struct Entry {
    std::string host;
    int fd = -1;
    struct stat st {};
  };

  // Why an open was refused: the host's error, or where that is 0 the
  // lookup's own (dos), and the note that says why (empty: the note stays
  // as it is).  disk: the entry is a disk file, for a drive-level failure.
  struct Refusal {
    int err = 0;
    DosError dos = kDosOk;
    bool disk = true;
    std::string note;
  };

  // The entry that path names, as typed, opened for access.  The name as
  // typed is tried first, as it stands: where it finds the file, nothing
  // needs to be listed (and a directory that may be entered but not read
  // is no obstacle).  Held to a proof, a name that leads nowhere is the
  // file proved gone.
  std::optional<Refusal> find_entry(const std::string& path, const TypedPath& typed,
                                    AccessCode access, bool held, Entry& entry) {
    int err = ENOENT;
    if (const std::optional<std::string> direct = direct_host_path(path, typed)) {
      entry.host = *direct;
      entry.fd = open_host(entry.host, access);
      if (entry.fd < 0) err = errno;
    }
    if (entry.fd < 0 && (err == ENOENT || err == ENOTDIR)) {
      const HostPath found = host_path_of(path, typed, Lookup::kExisting);
      if (found.error != kDosOk) {
        // Nothing stands under the name where the file proved stood (a
        // folder on the way may have gone too).
        if (held && !found.ambiguous) return gone();
        return Refusal{0, found.error, true, note_of(found)};
      }
      entry.host = found.path;
      entry.fd = open_host(entry.host, access);
      if (entry.fd < 0) err = errno;
    }
    if (entry.fd < 0) {
      if (held && (err == ENOENT || err == ENOTDIR)) return gone();
      return refused_path(entry.host, err, disk_path(entry.host));
    }
    const int flags = ::fcntl(entry.fd, F_GETFL);
    if (flags >= 0) ::fcntl(entry.fd, F_SETFL, flags & ~O_NONBLOCK);
    if (::fstat(entry.fd, &entry.st) != 0) return refused_path(entry.host, errno, true);
    return std::nullopt;
  }

  // An open held to the proof that found nothing under the name.
  Refusal gone() const {
    return Refusal{ENOENT, kDosOk, true, path_note(proved_host_, kGoneMeanwhile)};
  }

  // The host refused host_path with err.
  static Refusal refused_path(const std::string& host_path, int err, bool disk) {
    const char* why = path_refusal_words(err);
    return Refusal{err, kDosOk, disk, why != nullptr ? path_note(host_path, why) : ""};
  }

  // The one place where a refused open or create is given: the descriptor
  // it got closed, its note written, its error given back (a drive-level
  // failure reported first; the refusals of the rules, a file gone, another
  // there, a folder, are none).
  HandleResult refuse_open(int fd, const Refusal& refusal) {
    if (fd >= 0) ::close(fd);
    if (!refusal.note.empty()) core_.note().set(refusal.note);
    if (refusal.err == 0) return {0, core_.refuse(refusal.dos, refusal.dos)};
    return {0, refuse_file_call(refusal.err, refusal.disk, false)};
  }

  // An open file, by descriptor.
  struct OpenFile {
    AccessCode access = AccessCode::kRead;
    bool disk = true;              // no character device, pipe or socket
    bool locked_by_other = false;  // another program holds a lock on it
    std::string host;              // the host path, for a note
  };

  MachineCore& core_;  // its note is posix_path_notes.h's line
  PosixStreams& streams_;
  PosixTerminal& terminal_;
  std::map<int, OpenFile> files_;
  ProofBook<FileIdentity> book_;
  std::string proved_host_;  // the host path the proof opened, for a note
  ShortReasons short_reasons_;
};

}  // namespace

std::unique_ptr<FileService> make_posix_files(MachineCore& core, PosixStreams& streams,
                                              PosixTerminal& terminal) {
  return std::make_unique<PosixFiles>(core, streams, terminal);
}

}  // namespace quorvelt
