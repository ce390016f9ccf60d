// The rule that a refused name broke, in a few English words for a note to
// the user; the machines whose host names need not follow the rules put
// them in front of their own advice.
#pragma once

#include <string>
#include <string_view>

#include "platform/typed_path.h"

namespace quorvelt {

// The rule that name (as typed) broke; empty for kTooLong, whose words
// depend on the machine's current directory.  The refused characters are
// all ASCII or controls.  For kDevice, which device of the run time the
// name is.
std::string broken_rule_of(std::string_view name, NameRefusal why);

// What a note says on every host of standard input, read as a file or a
// pipe, that ended before the answer did.
inline constexpr const char* kInputEndedEarly =
    "It ended before a carriage return ended the answer (a line feed alone does not end "
    "it)";

}  // namespace quorvelt
