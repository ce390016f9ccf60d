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

std::optional<DriveFailure> drive_failure_of(int err, bool writing) {
  switch (err) {
    case EROFS: return DriveFailure::kWriteProtected;
    case ENODEV:
    case ENXIO: return DriveFailure::kUnknownUnit;
    case ENOMEDIUM: return DriveFailure::kNotReady;
    case EMEDIUMTYPE: return DriveFailure::kUnknownMedium;
    case EIO: return writing ? DriveFailure::kWriteFault : DriveFailure::kGeneralFailure;
    default: return std::nullopt;
  }
}

const char* path_refusal_words(int err) {
  switch (err) {
    case ENOENT: return "No such file or directory";
    case ENOTDIR: return "Not a directory";
    case ENAMETOOLONG: return "File name too long";
    case ELOOP: return "Too many levels of symbolic links";
    case EACCES: return "Permission denied";
    case EPERM: return "Operation not permitted";
    case EISDIR: return "Is a directory";
    default: return nullptr;
  }
}

}  // namespace quorvelt
