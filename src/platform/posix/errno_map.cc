#include "platform/posix/errno_map.h"

#include <cerrno>

namespace quorvelt {

MappedError map_errno(int err) {
  switch (err) {
    case ENOENT: return {kDosFileNotFound, kDosFileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return {kDosPathNotFound, kDosPathNotFound};
    case EMFILE:
    case ENFILE: return {kDosTooManyOpenFiles, kDosTooManyOpenFiles};
    case EBADF: return {kDosInvalidHandle, kDosInvalidHandle};
    case ENOMEM: return {kDosInsufficientMemory, kDosInsufficientMemory};
    case ETXTBSY: return {kDosAccessDenied, kDosSharingViolation};
    case EAGAIN: return {kDosAccessDenied, kDosLockViolation};
    case ENOSPC:
    case EDQUOT: return {kDosAccessDenied, kDosCannotMake};
    case EACCES:
    case EPERM:
    case EISDIR:
    default: return {kDosAccessDenied, kDosAccessDenied};
  }
}

std::optional<std::uint8_t> drive_failure_of(int err, bool writing) {
  switch (err) {
    case EROFS: return 0;
    case ENODEV:
    case ENXIO: return 1;
    case ENOMEDIUM: return 2;
    case EMEDIUMTYPE: return 7;
    case EIO: return writing ? 10 : 12;
    default: return std::nullopt;
  }
}

}  // namespace quorvelt
