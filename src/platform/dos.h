// The PC's own numbers, as its system services speak them: error numbers,
// the bits of a handle's device information word, the access codes of the
// open call and the drive-level failures of the critical-error call.  Every
// machine gives its answers in these words, and everything above the
// platform reads them.
#pragma once

#include <cstdint>

namespace quorvelt {

// Platform error numbers (the PC's), 0 = no error.
using DosError = std::uint16_t;
inline constexpr DosError kDosOk = 0;
inline constexpr DosError kDosInvalidFunction = 1;
inline constexpr DosError kDosFileNotFound = 2;
inline constexpr DosError kDosPathNotFound = 3;
inline constexpr DosError kDosTooManyOpenFiles = 4;
inline constexpr DosError kDosAccessDenied = 5;
inline constexpr DosError kDosInvalidHandle = 6;
inline constexpr DosError kDosInsufficientMemory = 8;
inline constexpr DosError kDosInvalidAccess = 12;
inline constexpr DosError kDosInvalidDrive = 15;
// Extended error codes that only the extended-error query gives.
inline constexpr DosError kDosWriteProtect = 19;
inline constexpr DosError kDosNotReady = 21;
inline constexpr DosError kDosWriteFault = 29;
inline constexpr DosError kDosGeneralFailure = 31;
inline constexpr DosError kDosSharingViolation = 32;
inline constexpr DosError kDosLockViolation = 33;
inline constexpr DosError kDosCannotMake = 82;

// Handles of the standard streams.
inline constexpr std::uint16_t kStdinHandle = 0;
inline constexpr std::uint16_t kStdoutHandle = 1;

// Bits of the device information word of a handle.  A character device
// (kDevInfoDevice set) says in the low bits whether it is the console's
// input or output or the null device; a disk file says its drive there
// instead, 0 for A:, so that a file on C: has the word kDevInfoDriveC.
inline constexpr std::uint16_t kDevInfoConsoleInput = 0x0001;
inline constexpr std::uint16_t kDevInfoConsoleOutput = 0x0002;
inline constexpr std::uint16_t kDevInfoNul = 0x0004;
inline constexpr std::uint16_t kDevInfoRaw = 0x0020;
inline constexpr std::uint16_t kDevInfoDevice = 0x0080;
inline constexpr std::uint16_t kDevInfoDriveC = 0x0002;

// Access codes of the open call.
enum class AccessCode : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// Where the positioning call counts its offset from: the file's start, or
// its end (an offset of 0 there gives the file's length).
enum class SeekOrigin : std::uint8_t { kStart = 0, kEnd = 2 };

// The failure that the critical-error call reports for a medium or device
// that fails (not a refusal).
enum class DriveFailure : std::uint8_t {
  kWriteProtected = 0,
  kUnknownUnit = 1,
  kNotReady = 2,
  kUnknownCommand = 3,
  kDataError = 4,
  kBadRequest = 5,
  kSeekError = 6,
  kUnknownMedium = 7,
  kSectorNotFound = 8,
  kOutOfPaper = 9,
  kWriteFault = 10,
  kReadFault = 11,
  kGeneralFailure = 12,
  kInvalidDiskChange = 15,
};

// The extended error that goes with a drive-level failure: 19 for a
// write-protected medium, 21 for not ready, 29 for a write fault, ...
constexpr DosError extended_error_of(DriveFailure failure) {
  return static_cast<DosError>(kDosWriteProtect + static_cast<DosError>(failure));
}

}  // namespace quorvelt
