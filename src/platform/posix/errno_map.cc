/*
 * Turns an errno value into three separate answers: a pair of error numbers, an optional
 * drive-level failure, and words for a note. The functions take the value as a parameter and do
 * not read errno, so a caller saves it before making another host call. PosixFiles passes the
 * first two answers together to the core and puts the words in its note. Each switch has its own
 * default, so a case added to one changes nothing in the others.
 */
#include "platform/posix/errno_map.h"

#include <cerrno>
#include <cstring>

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
    // From here to EDQUOT the two numbers differ: the plain error stays access denied, and only
    // the extended one tells the causes apart.
    case ETXTBSY: return {kDosAccessDenied, kDosSharingViolation};
    case EAGAIN: return {kDosAccessDenied, kDosLockViolation};
    case ENOSPC:
    case EDQUOT: return {kDosAccessDenied, kDosCannotMake};
    case EACCES:
    case EPERM:
    case EISDIR:
    // EROFS and EIO land here too; drive_failure_of is what sets them apart.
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
    // Only EIO depends on the direction: a failed fsync after writing gives kWriteFault, a failed
    // seek kGeneralFailure.
    case EIO: return writing ? DriveFailure::kWriteFault : DriveFailure::kGeneralFailure;
    // After a partial write, an error with no failure here ends the call with the count already
    // placed.
    default: return std::nullopt;
  }
}

const char* host_error_words(int err) {
  switch (err) {
    case ENOENT: return "No such file or directory";
    case ENOTDIR: return "Not a directory";
    case ENAMETOOLONG: return "File name too long";
    case ELOOP: return "Too many levels of symbolic links";
    case EACCES: return "Permission denied";
    case EPERM: return "Operation not permitted";
    case EISDIR: return "Is a directory";
    case EMFILE:
      return "Too many open files (the limit of open files, ulimit -n, left quorvelt "
             "none)";
    case ENFILE: return "Too many open files in system (the system's table of open files is full)";
    case EROFS:
      return "Read-only file system (mount it for writing, or copy the image to a disk "
             "that may be written)";
    case ETXTBSY: return "Text file busy (a program runs from it)";
    case EIO: return "Input/output error (the disk or the device failed)";
    case ENXIO: return "No such device or address (a socket, or a device without its driver)";
    case ENODEV: return "No such device";
    case ENOMEDIUM: return "No medium found";
    case EMEDIUMTYPE: return "Wrong medium type";
    case ENOSPC: return "No space left on device";
    case EDQUOT: return "Disk quota exceeded";
    case EFBIG: return "File too large";
    case ENOMEM: return "Cannot allocate memory";
    default:
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
      // The C library's own description, in English in every locale.
      if (const char* words = ::strerrordesc_np(err)) return words;
      // strerrordesc_np gives null for a number it does not know, and callers build a std::string
      // from the result.
      return "Unknown error";
#else
      return std::strerror(err);
#endif
  }
}

const char* path_refusal_words(int err) {
  // An open that does not wait, of a file that is no pipe, says so only
  // where another program holds a lease on the file.
  if (err == EAGAIN || err == EWOULDBLOCK)
    return "Another program holds a lease on it (a file server that shares it, say); "
           "nothing was written";
  return host_error_words(err);
}

}  // namespace quorvelt
