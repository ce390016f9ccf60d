// The host's errno values as the platform's error numbers: one table.
#pragma once

#include "platform/platform.h"

namespace quorvelt {

// The error number and extended error that a refusal with err gives.
struct MappedError {
  DosError error = kDosAccessDenied;
  DosError extended = kDosAccessDenied;
};

MappedError map_errno(int err);

}  // namespace quorvelt
