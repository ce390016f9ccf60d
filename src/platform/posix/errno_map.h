// The host's errno values as the platform's error numbers, and beside them
// the host errors that mean a failing medium or device: one place for both.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace quorvelt {

// The error number and extended error that a refusal with err gives.
struct MappedError {
  DosError error = kDosAccessDenied;
  DosError extended = kDosAccessDenied;
};

MappedError map_errno(int err);

// The failure number that the critical-error call reports for err (0 medium
// write-protected, 1 unit not recognised, 2 not ready, 7 medium not
// recognised, 10 write fault, 12 general failure); none for an error that
// is no drive-level failure.  writing: a write was under way.
std::optional<std::uint8_t> drive_failure_of(int err, bool writing);

// The extended error that goes with a drive-level failure: 19 for a
// write-protected medium, 21 for not ready, 29 for a write fault, ...
constexpr DosError extended_error_of_failure(std::uint8_t failure) {
  return static_cast<DosError>(kDosWriteProtect + failure);
}

}  // namespace quorvelt
