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
  kBadUnit = 20,
  kNotReady = 21,
  kBadCommand = 22,
  kCrc = 23,
  kBadLength = 24,
  kSeek = 25,
  kNotDosDisk = 26,
  kSectorNotFound = 27,
  kOutOfPaper = 28,
  kWriteFault = 29,
  kReadFault = 30,
  kGenFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kWrongDisk = 34,
  kHandleEof = 38,
  kHandleDiskFull = 39,
  kNotSupported = 50,
  kBadNetPath = 53,
  kNetNameDeleted = 64,
  kBadNetName = 67,
  kFileExists = 80,
  kCannotMake = 82,
  kInvalidParameter = 87,
  kBrokenPipe = 109,
  kDiskFull = 112,
  kInvalidName = 123,
  kBadPathname = 161,
  kAlreadyExists = 183,
  kFilenameExcedRange = 206,
  kNoData = 232,
  kDirectory = 267,
  kDeletePending = 303,
  kUserMappedFile = 1224,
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

std::string english_reason(std::uint32_t error) {
  switch (error) {
    case kInvalidFunction: return "Incorrect function";
    case kFileNotFound: return "The system cannot find the file specified";
    case kPathNotFound: return "The system cannot find the path specified";
    case kTooManyOpenFiles: return "The system cannot open the file";
    case kAccessDenied: return "Access is denied";
    case kInvalidHandle: return "The handle is invalid";
    case kNotEnoughMemory:
      return "Not enough memory resources are available to process this command";
    case kInvalidAccess: return "The access code is invalid";
    case kOutOfMemory:
      return "Not enough memory resources are available to complete this operation";
    case kInvalidDrive: return "The system cannot find the drive specified";
    case kWriteProtect: return "The media is write protected";
    case kBadUnit: return "The system cannot find the device specified";
    case kNotReady: return "The device is not ready";
    case kBadCommand: return "The device does not recognize the command";
    case kCrc: return "Data error (cyclic redundancy check)";
    case kBadLength:
      return "The program issued a command but the command length is incorrect";
    case kSeek:
      return "The drive cannot locate a specific area or track on the disk";
    case kNotDosDisk: return "The specified disk or diskette cannot be accessed";
    case kSectorNotFound: return "The drive cannot find the sector requested";
    case kOutOfPaper: return "The printer is out of paper";
    case kWriteFault: return "The system cannot write to the specified device";
    case kReadFault: return "The system cannot read from the specified device";
    case kGenFailure: return "A device attached to the system is not functioning";
    case kSharingViolation:
      return "The process cannot access the file because it is being used by another process";
    case kLockViolation:
      return "The process cannot access the file because another process has locked a "
             "portion of the file";
    case kWrongDisk: return "The wrong diskette is in the drive";
    case kHandleEof: return "Reached the end of the file";
    case kHandleDiskFull:
    case kDiskFull: return "There is not enough space on the disk";
    case kNotSupported: return "The request is not supported";
    case kBadNetPath: return "The network path was not found";
    case kNetNameDeleted: return "The specified network name is no longer available";
    case kBadNetName: return "The network name cannot be found";
    case kFileExists: return "The file exists";
    case kAlreadyExists: return "Cannot create a file when that file already exists";
    case kCannotMake: return "The directory or file cannot be created";
    case kInvalidParameter: return "The parameter is incorrect";
    case kBrokenPipe: return "The pipe has been ended";
    case kInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect";
    case kBadPathname: return "The specified path is invalid";
    case kFilenameExcedRange: return "The filename or extension is too long";
    case kNoData: return "The pipe is being closed";
    case kDirectory: return "The directory name is invalid";
    case kDeletePending:
      return "The file cannot be opened because it is in the process of being deleted";
    case kUserMappedFile:
      return "The requested operation cannot be performed on a file with a user-mapped "
             "section open";
    default: return "Windows error " + std::to_string(error);
  }
}

}  // namespace quorvelt
