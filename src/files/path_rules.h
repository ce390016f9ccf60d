// From the text of a file name to the canonical path handed to the
// platform, or to one of the run time's device names.
//
// The canonical path is a drive letter, a colon and a path from the root of
// that drive: "C:\EMU\U4C-BRIT.D64".  Letters a to z are raised, "." and ".."
// are resolved, every component is cut to eight characters of name and three
// of extension, and the whole is at most kMaxCanonicalPath characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/dos_names.h"
#include "platform/platform.h"

namespace quorvelt {

struct CanonicalName {
  std::int8_t device = 0;  // a device code of DeviceName, or 0 for a path
  std::string path;        // the canonical path when device is 0
  TypedPath typed;         // the same path as typed, for the platform
  bool wildcard = false;   // the last component holds '*' or '?'
};

// Raises 64 for a name that breaks the rules, 68 for a relative name on a
// drive that has no current directory.  The platform is asked for the
// current drive and its current directory only where the name needs them,
// and is told which rule a name broke before the 64 is raised.
CanonicalName canonicalize_path(Platform& platform, std::string_view name);

// The rule that name, a path from the root of its drive ("C:\\..."), breaks
// where an open of it would be refused with 64: canonicalize_path's rules,
// and a wildcard in its last component.  None where it keeps them.  Asks
// no platform and tells none: a path given before the run (the program's
// argument) is held to the rules that its answer will meet.
std::optional<NameRefusal> broken_path_rule(std::string_view name);

}  // namespace quorvelt
