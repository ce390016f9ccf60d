// What the page's program works out for the page beside the run itself:
// the DOS name that the picked file has on drive C:, and the text of the
// report that ended a run.
#pragma once

#include <string>
#include <string_view>

namespace quorvelt {

// The picked file's name on drive C:, where the DOS rules let it through;
// else why not, in a few English words.
struct DosName {
  std::string path;  // canonical, in the root of C:; empty when refused
  std::string note;  // empty when path is not
};

// name: the picked file's name, in UTF-8.
DosName dos_name_of(std::string_view name);

// The German text, in UTF-8, of the report that ended a run with status
// (the exit status of the run: 130 a break, 1 a system too old); empty for
// a run that ended without one.
std::string report_of(int status);

}  // namespace quorvelt
