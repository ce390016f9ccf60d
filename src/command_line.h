// The command line.  quorvelt takes no arguments: it asks for the path of
// the image.  Beside that it knows the two options every GNU program has,
// and on Windows the /? that asks a Windows program for its help.
#pragma once

namespace quorvelt {

// Without arguments (or with "--" alone, the end of the options) gives -1:
// the dialogue runs.  Otherwise writes the help, the version or a one-line
// usage error and gives the exit status: 0 after the help and --version, 2
// after a wrong argument or a text that could not be written.  Reads
// nothing and opens nothing.
int answer_command_line(int argc, const char* const* argv);

}  // namespace quorvelt
