// Writing a text whole to standard output or standard error, before any
// machine is made (the command line's answers).  One implementation per
// host, picked by the build: standard_streams_posix.cc or
// standard_streams_windows.cc.
#pragma once

#include <string>
#include <string_view>

namespace quorvelt {

enum class StandardStream : unsigned char { kOutput, kError };

// Writes text (UTF-8, LF line ends) whole: on Linux byte for byte, on
// Windows as its user reads it (windows_io.h: the console's characters, or
// code page 437 with CR LF).  Gives false, and why in the host's words,
// when it could not.
bool write_standard(StandardStream stream, std::string_view text, std::string& why);

}  // namespace quorvelt
