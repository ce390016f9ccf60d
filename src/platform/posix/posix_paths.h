// From a path, canonical and as typed, to a path of the host's file system.
//
// Drive C: is the host's root.  Its current directory is the process's
// working directory, which a relative path starts from as ".", whatever its
// names look like, and leaves upwards through the real "..".  Every typed
// component behind that start is found in its host directory by
// match_component (component_lookup.h); a folder on the way only among the
// directories there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvelt {

// The working directory as the PC names a current directory: without drive
// and leading separator, "\" between components, a to z raised, and the
// host's UTF-8 as code page 437 where it can be.
std::string dos_directory_of(std::string_view host_directory);

enum class Lookup : std::uint8_t {
  kExisting,  // the last component must name an existing entry
  kCreate,    // a last component that names nothing gets its typed name
};

struct HostPath {
  std::string path;  // for the host's open; valid when error is 0
  DosError error = kDosOk;
  // When error is not 0: the host path that was looked for, and why it gave
  // nothing, in plain English.
  std::string tried;
  std::string why;
  bool tried_dos_path = false;  // tried is the canonical DOS path
  bool ambiguous = false;       // several entries matched, none was taken
};

// The host path that typed names when every component is its own bytes,
// where those are the only spelling that the exact step looks for: then an
// open of it that finds the file is the whole lookup, and nothing needs to
// be listed.  None where some component has other spellings, or the drive
// is not C:.
std::optional<std::string> direct_host_path(std::string_view canonical, const TypedPath& typed);

// The lookup, component by component.  3 when the drive is not C:, or a
// folder on the way names nothing or several directories; 2 when the last
// component names several entries, or nothing and lookup is kExisting.
HostPath host_path_of(std::string_view canonical, const TypedPath& typed, Lookup lookup);

}  // namespace quorvelt
