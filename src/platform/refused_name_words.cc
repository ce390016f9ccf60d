#include "platform/refused_name_words.h"

namespace quorvelt {

std::string broken_rule_of(std::string_view name, NameRefusal why) {
  using Rule = NameRefusal::Rule;
  switch (why.rule) {
    case Rule::kLongName:
      return "Not a DOS name (8 characters, a dot and 3 more at most)";
    case Rule::kSecondDot:
      return "Not a DOS name (one dot at most)";
    case Rule::kLeadingDot:
      return "Not a DOS name (it may not begin with a dot)";
    case Rule::kCharacter: {
      const char c = why.at < name.size() ? name[why.at] : '\0';
      if (static_cast<unsigned char>(c) < 0x20) return "Not a DOS name (no control characters)";
      return "Not a DOS name (" + std::string(1, c) + " may not stand in one)";
    }
    case Rule::kWildcard:
      return "* and ? cannot name the image";
    case Rule::kAboveRoot:
      return ".. would rise above the root";
    case Rule::kTooLong:
      break;
  }
  return {};
}

}  // namespace quorvelt
