// The terminfo seam of a program built without the terminfo library: no
// entry is ever found, and the built-in set stands in.
#include "platform/posix/terminal/terminfo.h"

namespace quorvelt::terminfo {

bool available() { return false; }
bool load(const char*) { return false; }
std::optional<std::string> string_of(const char*) { return std::nullopt; }
bool flag(const char*) { return false; }
std::string expand(const std::string&, int, int) { return {}; }

}  // namespace quorvelt::terminfo
