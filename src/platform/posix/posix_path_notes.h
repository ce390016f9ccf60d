// The line in plain English that a run ended by a report about the image's
// path leaves on standard error, in the style of the host's own tools:
//
//   quorvelt: Disk Images/u4c-brit.d64: No such file
//
// It names the host path that was tried and why it failed, and where the
// path rules refused a name that the host's files may well have, how to go
// on.  The report on standard output stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/component_lookup.h"

namespace quorvelt {

// "quorvelt: HOST_PATH: WHY" and a line end, the path in its visible form
// (base/visible_text.h).
std::string path_note(std::string_view host_path, std::string_view why);
// The same for a canonical DOS path (code page 437, "\" between its
// components) that names no host path.
std::string dos_path_note(std::string_view canonical, std::string_view why);

// Why match found several entries for one component; canonical is the
// component as the path rules made it.
std::string why_ambiguous(const ComponentMatch& match, std::string_view canonical);

// The note for a name, as typed, that the path rules refused with 64;
// default_name: the file the run takes when given none, to link to.
std::string refused_name_note(std::string_view name, NameRefusal why,
                              std::string_view default_name);

// The name a note gives a standard handle (0 to 2) that names no file of
// its own: "standard input" and so on.
std::string stream_name(std::uint16_t handle);

// The note for standard input that ended before the answer did: a pipe or
// file without a carriage return, or a terminal's end-of-file key or
// hang-up (terminal).
std::string input_ended_note(bool terminal);

// The note for drive (1 = A:, ...) that a relative path is on: no drive
// but C: exists.
std::string missing_drive_note(std::uint8_t drive);

// The note for a working directory that has no name (errno err of getcwd:
// removed, or deeper than the longest path).
std::string working_directory_note(int err);

}  // namespace quorvelt
