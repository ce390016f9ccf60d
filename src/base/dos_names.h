// The PC's rules for the characters of one path component: a name of up to
// eight characters, an extension of up to three behind a single dot, the
// characters that no name may hold, and the components "." and "..".
//
// The path rules feed the typed name through them; the POSIX platform feeds
// host names through them to find the entry that a component means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvelt {

// The longest path the PC's file calls take, with its drive: "C:\\..." of
// at most 129 characters.
inline constexpr std::size_t kMaxCanonicalPath = 129;

inline constexpr std::uint8_t raise_letter(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

inline constexpr bool is_separator(std::uint8_t c) { return c == '\\' || c == '/'; }

// The name (as typed, or a path without its drive) starts at the root of
// its drive: "\\x", "/x", "c:\\x".
inline constexpr bool starts_at_root(std::string_view name) {
  const std::size_t at = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  return at < name.size() && is_separator(static_cast<std::uint8_t>(name[at]));
}

// The components of a path between its separators, in order, the empty
// ones included (where two separators meet, and after a last one).
std::vector<std::string_view> split_components(std::string_view path);

// One component, a character at a time (letters already raised).
class ComponentRules {
 public:
  enum class Verdict : std::uint8_t {
    kKeep,          // the character stays
    kKeepAfterDot,  // a ninth name character: a dot goes in front of it
    kDrop,          // the extension is full: the character is left out
    kRefuse,        // the character may not stand here
  };

  Verdict feed(std::uint8_t c);

  // The component so far is "." (1) or ".." (2); 0 for any other.
  int dots() const { return dots_; }
  // The component holds "*" or "?".
  bool wildcard() const { return wildcard_; }
  // The extension was begun by a ninth name character, not by a dot.
  bool extension_cut() const { return extension_cut_; }

 private:
  bool started_ = false;
  int dots_ = 0;
  bool in_extension_ = false;
  int name_length_ = 0;
  int extension_length_ = 0;
  bool wildcard_ = false;
  bool extension_cut_ = false;
};

// The name as the rules make it (capitals, the 8.3 cut); none when they
// refuse it, and for "", "." and "..".
std::optional<std::string> dos_form_of(std::string_view name);

}  // namespace quorvelt
