// Windows' error numbers (GetLastError) as the platform's error numbers,
// beside them the errors that mean a failing medium or device, and the
// words of each for a note: one place for all three.  Most of Windows' numbers below 36 are the
// PC's own already.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace quorvelt {

// The error number and extended error that a refusal with error gives.
struct Win32Refusal {
  DosError error = kDosAccessDenied;
  DosError extended = kDosAccessDenied;
};

Win32Refusal map_win32_error(std::uint32_t error);

// The failure the critical-error call reports for error; none for an error
// that is no drive-level failure.
std::optional<DriveFailure> drive_failure_of_win32(std::uint32_t error);

// What Windows' own English messages say for error, without the full stop
// ("The system cannot find the file specified"); fixed texts, not
// FormatMessage, so that the line is English on every Windows.
std::string english_reason(std::uint32_t error);

}  // namespace quorvelt
