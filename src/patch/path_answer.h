// A file named before the dialogue starts (dropped on the program, or given
// as its one argument) as the answer that the procedure's question begins
// with: the path as the host names it, in a form that the line input takes
// as it stands and the path rules let through to that file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/typed_path.h"

namespace quorvelt {

// The path in the forms that the host knows it by, each in full from the
// root of its drive ("C:\\Games\\u4c-brit.d64") and in code page 437; none
// for a form that the host lacks or that holds a character code page 437
// lacks.
struct NamedPath {
  std::optional<std::string> long_form;   // as the user named it
  std::optional<std::string> short_form;  // each component as the volume
                                          // keeps its 8.3 name
};

struct PathAnswer {
  // Why no form fits.
  enum class Unfit : std::uint8_t {
    kNone,        // the answer holds the path
    kCharacters,  // no form in code page 437
    kRules,       // no form that the path rules take (rule: the one that
                  // the first form broke)
    kLine,        // every form that they take is longer than the line
  };
  std::string answer;  // code page 437; empty when unfit
  Unfit unfit = Unfit::kNone;
  // For kRules: the first form that the rules refused, and the rule.
  std::string refused;
  NameRefusal rule;
};

// The long form where the rules take it and it fits the line, else the
// short form where that does; quoted where the line input would not take it
// as it stands (a comma, a blank at its end).
PathAnswer answer_for_path(const NamedPath& path);

}  // namespace quorvelt
