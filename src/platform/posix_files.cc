// File calls of the POSIX platform.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_platform.h"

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

bool parent_missing(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos || cut == 0) return false;
  struct stat st {};
  return ::stat(path.substr(0, cut).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

HandleResult PosixPlatform::open(const std::string& path, AccessCode access) {
  const int fd =
      ::open(path.c_str(), open_flags(access) | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && parent_missing(path)) return {0, refuse(ENOTDIR)};
    return {0, refuse(err)};
  }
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
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC |
                                          O_NOCTTY, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && parent_missing(path)) return {0, refuse(ENOTDIR)};
    return {0, refuse(err)};
  }
  access_[fd] = AccessCode::kReadWrite;
  return {static_cast<std::uint16_t>(fd), kDosOk};
}

DosError PosixPlatform::close(std::uint16_t handle) {
  const auto it = access_.find(handle);
  if (it == access_.end()) return refuse(EBADF);
  const bool written = it->second != AccessCode::kRead;
  access_.erase(it);
  // A file that may have been written goes to stable storage before its
  // close counts as done, so that a reported success survives a crash.
  int flush_error = 0;
  if (written && ::fsync(handle) != 0 && errno != EINVAL && errno != EROFS)
    flush_error = errno;
  if (::close(handle) != 0 && errno != EINTR && flush_error == 0)
    flush_error = errno;
  return flush_error == 0 ? kDosOk : refuse(flush_error);
}

DosError PosixPlatform::seek(std::uint16_t handle, std::uint32_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0)
    return refuse(errno);
  return kDosOk;
}

std::uint8_t PosixPlatform::current_drive() { return 2; }

DirectoryResult PosixPlatform::current_directory(std::uint8_t drive) {
  if (drive != 0 && drive != 3) return {"", kDosInvalidDrive};
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {"", kDosPathNotFound};
  std::string dir;
  for (const char* p = buffer; *p != 0; ++p) {
    char c = *p;
    if (c == '/') {
      if (dir.empty() && p == buffer) continue;  // no leading separator
      c = '\\';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    dir.push_back(c);
  }
  return {dir, kDosOk};
}

void PosixPlatform::disk_reset() { ::sync(); }

}  // namespace quorvelt
