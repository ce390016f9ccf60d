// The terminfo seam on the terminfo library.
#include "platform/posix/terminal/terminfo.h"

// Last: term.h defines macros named after every capability (columns,
// lines, bell...).
#include <term.h>

namespace quorvelt::terminfo {
namespace {

// Padding ("$<5>", "$<2*/>") is for terminals on slow serial lines; the
// library would turn it into delay bytes, a terminal of today needs none.
std::string without_padding(std::string s) {
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
    const std::size_t close = s.find('>', at);
    if (close == std::string::npos) break;
    if (s.find_first_not_of("0123456789.*/", at + 2) != close) {
      at += 2;
      continue;
    }
    s.erase(at, close + 1 - at);
  }
  return s;
}

}  // namespace

bool available() { return true; }

bool load(const char* name) {
  // A later entry takes the place of the one before (the strings taken
  // from it are copies).
  if (cur_term != nullptr) del_curterm(cur_term);
  int status = 0;
  // No descriptor: the library is not to look at the terminal's modes or
  // size, the run's own code does that.
  return setupterm(name, -1, &status) == 0 && status == 1;
}

std::optional<std::string> string_of(const char* capability) {
  const char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return without_padding(s);
}

bool flag(const char* capability) { return tigetflag(capability) > 0; }

std::string expand(const std::string& capability, int p1, int p2) {
  const char* s = tiparm(capability.c_str(), p1, p2);
  return s == nullptr ? std::string() : without_padding(s);
}

}  // namespace quorvelt::terminfo
