#include "platform/windows/win32_errors.h"

namespace quorvelt {
namespace {

// Windows' numbers, spelled out so that the table builds and is tested
// without windows.h (the simulated machine's tests build it on Linux too).
enum : std::uint32_t {
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidAccess = 12,
  kOutOfMemory = 14,
  kInvalidDrive = 15,
  kWriteProtect = 19,
  kGenFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kWrongDisk = 34,
  kHandleDiskFull = 39,
  kFileExists = 80,
  kCannotMake = 82,
  kInvalidParameter = 87,
  kDiskFull = 112,
  kInvalidName = 123,
  kBadPathname = 161,
  kAlreadyExists = 183,
  kFilenameExcedRange = 206,
  kDirectory = 267,
};

}  // namespace

Win32Refusal map_win32_error(std::uint32_t error) {
  switch (error) {
    case kInvalidFunction: return {kDosInvalidFunction, kDosInvalidFunction};
    case kFileNotFound: return {kDosFileNotFound, kDosFileNotFound};
    case kPathNotFound:
    case kInvalidName:
    case kBadPathname:
    case kFilenameExcedRange:
    case kDirectory: return {kDosPathNotFound, kDosPathNotFound};
    case kTooManyOpenFiles: return {kDosTooManyOpenFiles, kDosTooManyOpenFiles};
    case kInvalidHandle: return {kDosInvalidHandle, kDosInvalidHandle};
    case kNotEnoughMemory:
    case kOutOfMemory: return {kDosInsufficientMemory, kDosInsufficientMemory};
    case kInvalidAccess:
    case kInvalidParameter: return {kDosInvalidAccess, kDosInvalidAccess};
    case kInvalidDrive: return {kDosInvalidDrive, kDosInvalidDrive};
    case kSharingViolation: return {kDosAccessDenied, kDosSharingViolation};
    case kLockViolation: return {kDosAccessDenied, kDosLockViolation};
    case kHandleDiskFull:
    case kDiskFull:
    case kCannotMake:
    case kFileExists:
    case kAlreadyExists: return {kDosAccessDenied, kDosCannotMake};
    case kAccessDenied:
    default: return {kDosAccessDenied, kDosAccessDenied};
  }
}

std::optional<DriveFailure> drive_failure_of_win32(std::uint32_t error) {
  // ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) are the failures
  // 0 to 12 moved by 19, as the extended errors are on the PC.
  if (error >= kWriteProtect && error <= kGenFailure)
    return static_cast<DriveFailure>(error - kWriteProtect);
  if (error == kWrongDisk) return DriveFailure::kInvalidDiskChange;
  return std::nullopt;
}

}  // namespace quorvelt
