// Run-time errors: the codes, and the one way a service reports a failure.
#pragma once

#include <cstdint>

namespace quorvelt {

// A run-time error, 1..255.
using ErrorCode = std::uint8_t;

inline constexpr ErrorCode kErrIllegalCall = 5;
inline constexpr ErrorCode kErrOutOfMemory = 7;
inline constexpr ErrorCode kErrStringSpace = 14;
inline constexpr ErrorCode kErrDeviceTimeout = 24;
inline constexpr ErrorCode kErrDeviceFault = 25;
inline constexpr ErrorCode kErrOutOfPaper = 27;
inline constexpr ErrorCode kErrBadFileNameOrNumber = 52;
inline constexpr ErrorCode kErrFileNotFound = 53;
inline constexpr ErrorCode kErrBadFileMode = 54;
inline constexpr ErrorCode kErrFileAlreadyOpen = 55;
inline constexpr ErrorCode kErrDeviceIo = 57;
inline constexpr ErrorCode kErrDiskFull = 61;
inline constexpr ErrorCode kErrInputPastEnd = 62;
inline constexpr ErrorCode kErrBadRecordNumber = 63;
inline constexpr ErrorCode kErrBadFileName = 64;
inline constexpr ErrorCode kErrTooManyFiles = 67;
inline constexpr ErrorCode kErrDeviceUnavailable = 68;
inline constexpr ErrorCode kErrPermissionDenied = 70;
inline constexpr ErrorCode kErrDiskNotReady = 71;
inline constexpr ErrorCode kErrMediaError = 72;
inline constexpr ErrorCode kErrPathFileAccess = 75;
inline constexpr ErrorCode kErrPathNotFound = 76;

// Values of end_reason besides an ErrorCode.
inline constexpr std::uint16_t kEndNormal = 0;
inline constexpr std::uint16_t kEndBreak = 0x800D;
inline constexpr std::uint16_t kEndStartUpFailure = 0x9800;

// What raise_error throws: an ErrorCode, or the start-up failure 0x9800.
// It is caught in two places only: by the line input while it forms the
// value of the typed answer, and by the top level of the run, which writes
// the report and ends the run.
class RaisedError {
 public:
  explicit RaisedError(std::uint16_t value) : value_(value) {}
  std::uint16_t value() const { return value_; }

 private:
  std::uint16_t value_;
};

[[noreturn]] void raise_error(std::uint16_t value);

}  // namespace quorvelt
