/*
 * Answers three separate questions about one GetLastError number: which pair of DOS errors the
 * program sees, whether a drive has failed, and which English words go into a note. The functions
 * share no state and do not call each other, so a caller passes the same saved number to each one
 * it needs. A number missing here still gets an answer: access denied, no drive failure, and its
 * bare number as text. A new number may therefore need a name, a case and a row of words.
 */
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

// The first number is the plain error and the second the extended one. They differ only where the
// plain code hides the reason: 32 gives access denied, with sharing violation as the extended
// error.
Win32Refusal map_win32_error(std::uint32_t error) {
  switch (error) {
    case kInvalidFunction: return {kDosInvalidFunction, kDosInvalidFunction};
    case kFileNotFound: return {kDosFileNotFound, kDosFileNotFound};
    case kPathNotFound:
    case kInvalidName:
    case kBadPathname:
    case kFilenameExcedRange:
    // WindowsFiles tests for a missing file on the raw number, so 123 is reported as path not
    // found here but does not start its second try with the canonical name.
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
    // WindowsFiles::write turns 39 and 112 from WriteFile into a short count itself. They arrive
    // here from other calls, such as setting the file's end or flushing at the close.
    case kAlreadyExists: return {kDosAccessDenied, kDosCannotMake};
    case kAccessDenied:
    // The drive-level numbers 19 to 31 and 34 land here too. Their meaning travels beside this
    // pair, through drive_failure_of_win32.
    default: return {kDosAccessDenied, kDosAccessDenied};
  }
}

// The cast relies on DriveFailure keeping the same order as Windows' numbers: 21 (not ready) gives
// 2, and 31 gives 12.
std::optional<DriveFailure> drive_failure_of_win32(std::uint32_t error) {
  // ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) are the failures
  // 0 to 12 moved by 19, as the extended errors are on the PC.
  if (error >= kWriteProtect && error <= kGenFailure)
    return static_cast<DriveFailure>(error - kWriteProtect);
  // The range cannot simply be stretched to 34, because 32 and 33 are sharing and lock refusals,
  // not failures of the medium.
  if (error == kWrongDisk) return DriveFailure::kInvalidDiskChange;
  // With no drive failure, a write that has already placed some bytes reports their count instead
  // of this error.
  return std::nullopt;
}

namespace {

// What Windows' own English messages say for each error, without the full
// stop.
struct Reason {
  std::uint32_t error;
  // Callers append their own text to these words, which is why they carry no full stop.
  const char* words;
};
// Every number named in the enum has a row, and the order of rows carries no meaning.
constexpr Reason kReasons[] = {
    {kInvalidFunction, "Incorrect function"},
    {kFileNotFound, "The system cannot find the file specified"},
    {kPathNotFound, "The system cannot find the path specified"},
    {kTooManyOpenFiles, "The system cannot open the file"},
    {kAccessDenied, "Access is denied"},
    {kInvalidHandle, "The handle is invalid"},
    {kNotEnoughMemory, "Not enough memory resources are available to process this command"},
    {kInvalidAccess, "The access code is invalid"},
    {kOutOfMemory, "Not enough memory resources are available to complete this operation"},
    {kInvalidDrive, "The system cannot find the drive specified"},
    {kWriteProtect, "The media is write protected"},
    {kBadUnit, "The system cannot find the device specified"},
    {kNotReady, "The device is not ready"},
    {kBadCommand, "The device does not recognize the command"},
    {kCrc, "Data error (cyclic redundancy check)"},
    {kBadLength, "The program issued a command but the command length is incorrect"},
    {kSeek, "The drive cannot locate a specific area or track on the disk"},
    {kNotDosDisk, "The specified disk or diskette cannot be accessed"},
    {kSectorNotFound, "The drive cannot find the sector requested"},
    {kOutOfPaper, "The printer is out of paper"},
    {kWriteFault, "The system cannot write to the specified device"},
    {kReadFault, "The system cannot read from the specified device"},
    {kGenFailure, "A device attached to the system is not functioning"},
    {kSharingViolation,
     "The process cannot access the file because it is being used by another process"},
    {kLockViolation,
     "The process cannot access the file because another process has locked a portion "
     "of the file"},
    {kWrongDisk, "The wrong diskette is in the drive"},
    {kHandleEof, "Reached the end of the file"},
    {kHandleDiskFull, "There is not enough space on the disk"},
    {kDiskFull, "There is not enough space on the disk"},
    {kNotSupported, "The request is not supported"},
    {kBadNetPath, "The network path was not found"},
    {kNetNameDeleted, "The specified network name is no longer available"},
    {kBadNetName, "The network name cannot be found"},
    {kFileExists, "The file exists"},
    {kAlreadyExists, "Cannot create a file when that file already exists"},
    {kCannotMake, "The directory or file cannot be created"},
    {kInvalidParameter, "The parameter is incorrect"},
    {kBrokenPipe, "The pipe has been ended"},
    {kInvalidName, "The filename, directory name, or volume label syntax is incorrect"},
    {kBadPathname, "The specified path is invalid"},
    {kFilenameExcedRange, "The filename or extension is too long"},
    {kNoData, "The pipe is being closed"},
    {kDirectory, "The directory name is invalid"},
    {kDeletePending, "The file cannot be opened because it is in the process of being deleted"},
    {kUserMappedFile,
     "The requested operation cannot be performed on a file with a user-mapped section "
     "open"},
};

}  // namespace

std::string english_reason(std::uint32_t error) {
  for (const Reason& reason : kReasons)
    if (reason.error == error) return reason.words;
  // The result is never empty: 1295, which has no row, gives "Windows error 1295".
  return "Windows error " + std::to_string(error);
}

}  // namespace quorvelt
