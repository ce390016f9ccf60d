// File calls of the POSIX platform.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix_path_notes.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_platform.h"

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
bool disk_mode(mode_t mode) {
  return !S_ISCHR(mode) && !S_ISFIFO(mode) && !S_ISSOCK(mode);
}

bool disk_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 || disk_mode(st.st_mode);
}

bool disk_handle(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) != 0 || disk_mode(st.st_mode);
}

// Room for the path of the working directory: the longest path Linux gives.
constexpr std::size_t kWorkingDirectoryRoom = 4096;

int open_host(const std::string& path, AccessCode access) {
  // Without O_NONBLOCK a pipe with nobody at its other end would hold the
  // open forever; it is switched off again once the open is made.
  return ::open(path.c_str(), open_flags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

DosError PosixPlatform::refuse_file_call(int err, bool disk, bool writing) {
  const MappedError mapped = map_errno(err);
  return core_.refuse_file_call(mapped.error, mapped.extended, drive_failure_of(err, writing),
                                disk, writing);
}

DosError PosixPlatform::refuse_write(int err, std::uint16_t handle) {
  return refuse_file_call(err, disk_handle(handle), true);
}

void PosixPlatform::note_refused_path(const std::string& host_path, int err) {
  if (const char* why = path_refusal_words(err)) core_.note().set(path_note(host_path, why));
}

HandleResult PosixPlatform::open(const std::string& path, const TypedPath& typed,
                                 AccessCode access) {
  // The name as typed is tried first, as it stands: where it finds the
  // file, nothing needs to be listed (and a directory that may be entered
  // but not read is no obstacle).
  std::string host;
  int fd = -1;
  int err = ENOENT;
  if (const std::optional<std::string> direct = direct_host_path(path, typed)) {
    host = *direct;
    fd = open_host(host, access);
    if (fd < 0) err = errno;
  }
  if (fd < 0 && (err == ENOENT || err == ENOTDIR)) {
    const HostPath found = host_path_of(path, typed, Lookup::kExisting);
    if (found.error != kDosOk) {
      core_.note().set(path_note(found.tried, found.why));
      return {0, core_.refuse(found.error, found.error)};
    }
    host = found.path;
    fd = open_host(host, access);
    if (fd < 0) err = errno;
  }
  if (fd < 0) {
    note_refused_path(host, err);
    return {0, refuse_file_call(err, disk_path(host), false)};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A directory is never a file here, as on the PC.
    ::close(fd);
    note_refused_path(host, EISDIR);
    return {0, refuse(EISDIR)};
  }
  // A refusal before this open (a step down from read and write) matters
  // no longer once the file may be written.
  if (access != AccessCode::kRead) core_.note().clear();
  access_[fd] = access;
  return {static_cast<std::uint16_t>(fd), kDosOk};
}

HandleResult PosixPlatform::create(const std::string& path, const TypedPath& typed) {
  const HostPath host = host_path_of(path, typed, Lookup::kCreate);
  if (host.error != kDosOk) {
    core_.note().set(path_note(host.tried, host.why));
    return {0, core_.refuse(host.error, host.error)};
  }
  const int fd = ::open(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC |
                                               O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int err = errno;
    note_refused_path(host.path, err);
    return {0, refuse_file_call(err, disk_path(host.path), false)};
  }
  core_.note().clear();
  access_[fd] = AccessCode::kReadWrite;
  return {static_cast<std::uint16_t>(fd), kDosOk};
}

void PosixPlatform::set_default_file_name(std::string_view name) {
  core_.note().set_default_file_name(name);
}

void PosixPlatform::name_refused(std::string_view name, NameRefusal why) {
  core_.note().set(refused_name_note(name, why, core_.note().default_file_name()));
}

DosError PosixPlatform::close(std::uint16_t handle) {
  const auto it = access_.find(handle);
  if (it == access_.end()) return refuse(EBADF);
  const bool written = it->second != AccessCode::kRead;
  access_.erase(it);
  const bool disk = disk_handle(handle);
  // A file that may have been written goes to stable storage before its
  // close counts as done, so that a reported success survives a crash.
  // Devices and pipes that cannot be synced say so with EINVAL or EROFS.
  int flush_error = 0;
  if (written && ::fsync(handle) != 0 && errno != EINVAL && errno != EROFS)
    flush_error = errno;
  if (::close(handle) != 0 && errno != EINTR && flush_error == 0)
    flush_error = errno;
  // The descriptor is gone either way: a failure is reported after the close.
  return flush_error == 0 ? kDosOk : refuse_file_call(flush_error, disk, written);
}

DosError PosixPlatform::seek(std::uint16_t handle, std::uint32_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    const int err = errno;
    return refuse_file_call(err, disk_handle(handle), false);
  }
  return kDosOk;
}

std::uint8_t PosixPlatform::current_drive() { return 2; }

DirectoryResult PosixPlatform::current_directory(std::uint8_t drive) {
  if (drive != 0 && drive != 3) return {"", kDosInvalidDrive};
  char buffer[kWorkingDirectoryRoom];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {"", kDosPathNotFound};
  return {dos_directory_of(buffer), kDosOk};
}

void PosixPlatform::disk_reset() { ::sync(); }

}  // namespace quorvelt
