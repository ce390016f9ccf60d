// The terminal's entry in the terminfo database, through the terminfo
// library (Debian's libtinfo) where the program is built with it.
//
// Only this seam sees the library: the build compiles terminfo.cc, which
// reads the database, or terminfo_absent.cc, which knows no entry at all.
#pragma once

#include <optional>
#include <string>

namespace quorvelt::terminfo {

// Whether the program can read terminfo entries at all.
bool available();

// Reads the entry of the terminal called name (from TERMINFO, the user's
// ~/.terminfo, TERMINFO_DIRS and the system's folders, as the library
// looks); false when there is none.  The calls below then answer for it.
bool load(const char* name);

// A string capability of the loaded entry, with its padding (ncurses'
// "$<5>") taken out; none when the entry lacks it.
std::optional<std::string> string_of(const char* capability);
// A boolean capability of the loaded entry.
bool flag(const char* capability);
// A parameterised string of an entry, with its parameters put in.
std::string expand(const std::string& capability, int p1, int p2 = 0);

}  // namespace quorvelt::terminfo
