// File calls of the POSIX platform.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errno_map.h"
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

WorkingDirectory working_directory() {
  char buffer[kWorkingDirectoryRoom];
  if (::getcwd(buffer, sizeof buffer) == nullptr) {
    // A working directory that is gone matches no path: all go from the root.
    return {"\\", "/"};
  }
  return {dos_directory_of(buffer), "."};
}

}  // namespace

DosError PosixPlatform::refuse_file_call(int err, bool disk, bool writing) {
  const DosError error = refuse(err);
  if (const std::optional<std::uint8_t> failure = drive_failure_of(err, writing)) {
    last_extended_ = extended_error_of_failure(*failure);
    // The handler leaves this call by raising, or answers; whatever it
    // answers, the call has failed.
    if (handler_ != nullptr)
      handler_->on_critical_error(CriticalFailure{*failure, disk, writing});
  }
  return error;
}

DosError PosixPlatform::refuse_write(int err, std::uint16_t handle) {
  return refuse_file_call(err, disk_handle(handle), true);
}

HandleResult PosixPlatform::open(const std::string& path, AccessCode access) {
  const HostPath host = host_path_of(path, working_directory(), Lookup::kExisting);
  if (host.error != kDosOk) {
    last_extended_ = host.error;
    return {0, host.error};
  }
  // Without O_NONBLOCK a pipe with nobody at its other end would hold the
  // open forever; it is switched off again at once.
  const int fd = ::open(host.path.c_str(), open_flags(access) | O_CLOEXEC |
                                               O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    return {0, refuse_file_call(err, disk_path(host.path), false)};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A directory is never a file here, as on the PC.
    ::close(fd);
    return {0, refuse(EISDIR)};
  }
  access_[fd] = access;
  return {static_cast<std::uint16_t>(fd), kDosOk};
}

HandleResult PosixPlatform::create(const std::string& path) {
  const HostPath host = host_path_of(path, working_directory(), Lookup::kCreate);
  if (host.error != kDosOk) {
    last_extended_ = host.error;
    return {0, host.error};
  }
  const int fd = ::open(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC |
                                               O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int err = errno;
    return {0, refuse_file_call(err, disk_path(host.path), false)};
  }
  access_[fd] = AccessCode::kReadWrite;
  return {static_cast<std::uint16_t>(fd), kDosOk};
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
