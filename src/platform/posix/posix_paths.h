// From a canonical path (drive letter, backslashes, capitals, 8.3 names) to
// a path of the host's file system.
//
// Drive C: is the host's root, and its current directory is the process's
// working directory.  A path that begins with the working directory as
// current_directory names it resolves below the real working directory;
// every other component is looked up in its host directory by match_entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quorvelt {

// The working directory as the PC names a current directory: without drive
// and leading separator, "\" between components, a to z raised, and the
// host's UTF-8 as code page 437 where it can be.
std::string dos_directory_of(std::string_view host_directory);

struct WorkingDirectory {
  std::string dos;   // as dos_directory_of gives it
  std::string host;  // the host path that stands for it: "." in the program
};

enum class Lookup : std::uint8_t {
  kExisting,  // the last component must name an existing entry
  kCreate,    // a missing last component gets its canonical name
};

struct HostPath {
  std::string path;  // for the host's open; valid when error is 0
  DosError error = kDosOk;
};

// 3 when the drive is not C: or a directory on the way is missing; 2 when
// the last component names nothing and lookup is kExisting.
HostPath host_path_of(std::string_view canonical, const WorkingDirectory& cwd,
                      Lookup lookup);

// The one of names (the entries of a directory, in any order) that the
// component means: the same bytes; else equal but for the case of a to z;
// else the same canonical form.  Where several fit on the same footing, the
// first in byte order.  Empty when none fits.
std::string match_entry(std::string_view component,
                        const std::vector<std::string>& names);

}  // namespace quorvelt
