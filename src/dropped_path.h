// A path given as the program's one argument on Windows (a file dropped
// on quorvelt.exe, which Explorer starts so, or the same typed behind it in
// a console) as the answer the dialogue begins with.  On Linux an operand
// stays a wrong argument, and this is not built.
#pragma once

#include <string>
#include <string_view>

namespace quorvelt {

struct DroppedPath {
  std::string answer;  // code page 437; empty when the path cannot be it
  std::string note;    // a note's whole line (UTF-8) on why not; else empty
};

// path: as given, UTF-8; a relative one is taken from the current folder.
DroppedPath answer_of_dropped_path(std::string_view path);

// The note for several paths given at once: the dialogue begins empty.
std::string several_paths_note(std::size_t count);

}  // namespace quorvelt
