// The host's errno values as the platform's error numbers, and beside them
// the host errors that mean a failing medium or device, and the words of
// each for a note: one place for all three.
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

// Why a host call failed with err, as the host's own tools say it (in
// English, whatever the locale), with what to do where the tool knows it:
// for the line on standard error.  Never empty.
const char* host_error_words(int err);

// Why a refused open of a host path failed: as host_error_words, but that
// an open that would have to wait for another program (a lease) says so.
const char* path_refusal_words(int err);

}  // namespace quorvelt
