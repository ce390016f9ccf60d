/*
 * Applies the 8.3 rules to the characters of a path component. dos_form_of raises each letter,
 * feeds it to a fresh ComponentRules and builds the result from the verdicts, while
 * split_components cuts a path at its separators without judging the parts. ComponentRules carries
 * its state from one character to the next, so each component needs its own object and must be fed
 * in order.
 */
#include "base/dos_names.h"

namespace quorvelt {
namespace {

bool refused(std::uint8_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return true;
    default: return false;
  }
}

}  // namespace

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // i runs one past the end so that the last component is pushed too: "A\B\" gives "A", "B" and
  // "", and an empty path gives one empty part.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(static_cast<std::uint8_t>(path[i]))) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

ComponentRules::Verdict ComponentRules::feed(std::uint8_t c) {
  const bool first = !started_;
  started_ = true;
  if (c == '.') {
    if (first) {
      dots_ = 1;
      return Verdict::kKeep;
    }
    if (dots_ == 1) {
      dots_ = 2;
      return Verdict::kKeep;
    }
    if (dots_ == 2 || in_extension_) return Verdict::kRefuse;
    in_extension_ = true;
    return Verdict::kKeep;
  }
  // Behind a leading "." or ".." nothing else may follow.
  if (dots_ != 0 || refused(c)) return Verdict::kRefuse;
  // A wildcard marks the component even where the character itself is cut.
  if (c == '*' || c == '?') wildcard_ = true;
  if (in_extension_) {
    if (extension_length_ == 3) return Verdict::kDrop;
    ++extension_length_;
    return Verdict::kKeep;
  }
  if (name_length_ < 8) {
    ++name_length_;
    return Verdict::kKeep;
  }
  // The ninth name character opens the extension itself: "ABCDEFGHIJKL" becomes "ABCDEFGH.IJK" and
  // the L is dropped. A dot after this point is refused, as in "ABCDEFGHI.TXT".
  in_extension_ = true;
  extension_cut_ = true;
  extension_length_ = 1;
  return Verdict::kKeepAfterDot;
}

std::optional<std::string> dos_form_of(std::string_view name) {
  ComponentRules rules;
  std::string out;
  for (const char ch : name) {
    const std::uint8_t c = raise_letter(static_cast<std::uint8_t>(ch));
    if (is_separator(c)) return std::nullopt;
    switch (rules.feed(c)) {
      case ComponentRules::Verdict::kKeep: out.push_back(static_cast<char>(c)); break;
      case ComponentRules::Verdict::kKeepAfterDot:
        out.push_back('.');
        out.push_back(static_cast<char>(c));
        break;
      case ComponentRules::Verdict::kDrop: break;
      case ComponentRules::Verdict::kRefuse: return std::nullopt;
    }
  }
  if (out.empty() || rules.dots() != 0) return std::nullopt;
  return out;
}

}  // namespace quorvelt
