// The command line.  quorvelt asks for the path of the image; beside that
// it knows the two options every GNU program has, and on Windows the /?
// that asks a Windows program for its help and the one path that Explorer
// gives a program when a file is dropped on it.
#pragma once

#include <string>
#include <vector>

namespace quorvelt {

// What the command line asks of the program.
struct CommandLine {
  // 0 or more: the program ends with this status at once (after the help,
  // the version or a wrong argument); -1: the dialogue runs.
  int status = -1;
  // The answer that the dialogue's line begins with (code page 437; empty:
  // it begins empty, as always).
  std::string answer;
  // Why a path given is not in the answer: a note's whole line (UTF-8),
  // for the end of a failed run; empty when there is nothing to say.
  std::string note;
};

// arguments: the program's arguments behind its name, UTF-8.  Without any
// (or with "--" alone, the end of the options) the dialogue runs.  The
// help, the version and a one-line usage error are written here, and
// their status given: 0 after the help and --version, 2 after a wrong
// argument or a text that could not be written.  Reads nothing and opens
// nothing; on Windows it asks the file system for a path's full and short
// forms.
CommandLine read_command_line(const std::vector<std::string>& arguments);

}  // namespace quorvelt
