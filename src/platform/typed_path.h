// The path as the user typed it, beside the canonical one, and the reason
// the path rules refused a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvelt {

// A path as the user typed it, handed to the platform's open and create
// beside the canonical path.  The path rules raise a to z and cut every
// component to 8.3, so several entries of a host directory with long or
// case-sensitive names can share one canonical component; only the typed
// form tells which of them the user meant.  A platform whose disks hold
// nothing but DOS names ignores it (the simulated machine); the POSIX
// platform finds the host entry by it.
struct TypedPath {
  // The path starts at the current directory of its drive, which it first
  // leaves by `up` ".." components; otherwise it starts at the root.
  bool relative = false;
  // The name began with its drive ("c:x", "c:\\x"); else the drive is the
  // current one.
  bool drive_given = false;
  std::uint16_t up = 0;
  // The components behind that start, in order, each with the bytes that
  // were typed for it (before the capitals and the cut): one for each of
  // the last components of the canonical path.  An empty one stands where
  // two separators meet, and last in a path that ends with its separator.
  std::vector<std::string> components;
};

// Why the run time refused a name: the path rules with error 64, a device
// of the run time that does not open so with 54 or 68.
struct NameRefusal {
  enum class Rule : std::uint8_t {
    kLongName,    // a dot behind the ninth character, which began the
                  // extension: a name longer than 8.3
    kSecondDot,   // a second dot in one component
    kLeadingDot,  // a component that begins with a dot but is not . or ..
    kCharacter,   // a character that no name may hold
    kWildcard,    // "*" or "?" in the last component
    kAboveRoot,   // a ".." that would rise above the root
    kTooLong,     // more than 129 characters
    kDevice,      // a device name of the run time ("LPT1:"), which does
                  // not open in the mode asked for
  };
  Rule rule = Rule::kCharacter;
  // Where in the typed name the rule broke: the index of the character
  // that broke it, or 0 when the current directory alone was too long.
  std::size_t at = 0;
};

// Whether the rule broken is one of a single name: a host file may well
// carry it, and can be reached under another name.
inline bool breaks_a_name(NameRefusal why) {
  using Rule = NameRefusal::Rule;
  return why.rule == Rule::kLongName || why.rule == Rule::kSecondDot ||
         why.rule == Rule::kLeadingDot || why.rule == Rule::kCharacter;
}

}  // namespace quorvelt
