// From the text of a file name to the canonical path handed to the
// platform, or to one of the run time's device names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvelt {

inline constexpr std::size_t kMaxCanonicalPath = 129;

struct CanonicalName {
  std::int8_t device = 0;   // a device code of DeviceName, or 0 for a path
  std::string path;         // the canonical path when device is 0
  bool wildcard = false;    // the last component holds '*' or '?'
};

// Raises 64 or 68 for a name that it refuses.
CanonicalName canonicalize_path(Platform& platform, std::string_view name);

}  // namespace quorvelt
