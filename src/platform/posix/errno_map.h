// The host's errno values as the platform's error numbers, and beside them
// the host errors that mean a failing medium or device, and the words of
// those that are about a path: one place for all three.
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

// The failure that the critical-error call reports for err; none for an
// error that is no drive-level failure.  writing: a write was under way.
std::optional<DriveFailure> drive_failure_of(int err, bool writing);

// Why a refused open of a host path failed, as the host's tools say it;
// none where the refusal is not about the path (a failing medium, a lock:
// their own codes tell all).
const char* path_refusal_words(int err);

}  // namespace quorvelt
