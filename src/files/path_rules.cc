#include "files/path_rules.h"

#include <optional>

#include "base/dos_names.h"
#include "base/error.h"
#include "files/devices.h"

namespace quorvelt {
namespace {

using Rule = NameRefusal::Rule;

// The drive number of the current-directory call: 1 = A: ... 26 = Z:.  A
// drive "letter" that is no letter names no drive at all.
std::uint8_t drive_number(std::uint8_t letter) {
  if (letter < 'A' || letter > 'Z') return 0xFF;
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

// The rule that character c broke when rules refused it.
Rule broken_rule(const ComponentRules& rules, std::uint8_t c) {
  if (rules.dots() != 0) return Rule::kLeadingDot;
  if (c != '.') return Rule::kCharacter;
  return rules.extension_cut() ? Rule::kLongName : Rule::kSecondDot;
}

// The canonical path and the typed one, built side by side from the
// characters of name.  Each step that can break a rule says which, and
// then nothing more is built.
class PathBuilder {
 public:
  PathBuilder(std::string_view name, CanonicalName& result)
      : name_(name), path_(result.path), typed_(result.typed) {}

  std::optional<NameRefusal> check_length(std::size_t at) const {
    if (path_.size() > kMaxCanonicalPath) return NameRefusal{Rule::kTooLong, at};
    return std::nullopt;
  }

  // The component that starts at start has ended, at the separator at
  // index at of the name or at its end.  A "." or ".." is removed with the
  // separator behind it, if any; ".." takes the component before it too.
  // Every path starts with "X:" and a separator at index 2, so a ".." right
  // behind that one would rise above the root.
  std::optional<NameRefusal> end_component(std::size_t start, const ComponentRules& rules,
                                           std::size_t at) {
    const int dots = rules.dots();
    if (dots == 0) {
      typed_.components.push_back(typed_component_);
    } else if (dots == 1) {
      path_.resize(start);
    } else {
      const std::size_t separator = start - 1;
      if (separator <= 2) return NameRefusal{Rule::kAboveRoot, at};
      std::size_t before = separator - 1;
      while (!is_separator(static_cast<std::uint8_t>(path_[before]))) --before;
      path_.resize(before + 1);
      // The component removed is a typed one, or else one of the current
      // directory's, which the path then leaves upwards.
      if (typed_.components.empty()) {
        ++typed_.up;
      } else {
        typed_.components.pop_back();
      }
    }
    typed_component_.clear();
    return std::nullopt;
  }

  // The characters of the name from next on, behind the drive and, for a
  // relative name, its current directory, which result's path holds.
  std::optional<NameRefusal> build(std::size_t next, CanonicalName& result) {
    if (std::optional<NameRefusal> why = check_length(next)) return why;
    // The component being read starts at component.  For an absolute path
    // the first separator closes the empty component of the drive, which
    // is none of the typed ones.
    std::size_t component = path_.size();
    bool at_root = !typed_.relative;
    ComponentRules rules;
    for (; next < name_.size(); ++next) {
      const std::uint8_t c = raise_letter(static_cast<std::uint8_t>(name_[next]));
      path_.push_back(static_cast<char>(c));
      if (std::optional<NameRefusal> why = check_length(next)) return why;
      if (is_separator(c)) {
        if (!at_root) {
          if (std::optional<NameRefusal> why = end_component(component, rules, next)) return why;
        }
        at_root = false;
        component = path_.size();
        rules = ComponentRules();
        continue;
      }
      typed_component_.push_back(name_[next]);
      switch (rules.feed(c)) {
        case ComponentRules::Verdict::kKeep: break;
        case ComponentRules::Verdict::kKeepAfterDot:
          path_.insert(path_.size() - 1, 1, '.');
          if (std::optional<NameRefusal> why = check_length(next)) return why;
          break;
        case ComponentRules::Verdict::kDrop: path_.pop_back(); break;
        case ComponentRules::Verdict::kRefuse: return NameRefusal{broken_rule(rules, c), next};
      }
    }
    // A last "." or ".." leaves the path ending with the separator before
    // it.
    if (std::optional<NameRefusal> why = end_component(component, rules, name_.size())) return why;
    if (rules.dots() != 0) typed_.components.emplace_back();
    result.wildcard = rules.wildcard();
    return std::nullopt;
  }

 private:
  std::string_view name_;
  std::string& path_;
  TypedPath& typed_;
  std::string typed_component_;
};

}  // namespace

CanonicalName canonicalize_path(Platform& platform, std::string_view name) {
  CanonicalName result;
  result.device = device_of_name(name);
  if (result.device != 0) return result;

  std::string& path = result.path;
  std::size_t next = 0;
  std::uint8_t drive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = raise_letter(static_cast<std::uint8_t>(name[0]));
    next = 2;
    result.typed.drive_given = true;
  } else {
    drive = static_cast<std::uint8_t>('A' + platform.files().current_drive());
  }
  path.push_back(static_cast<char>(drive));
  path.push_back(':');

  if (next == name.size() || !is_separator(static_cast<std::uint8_t>(name[next]))) {
    const DirectoryResult current = platform.files().current_directory(drive_number(drive));
    if (current.error != kDosOk) raise_error(kErrDeviceUnavailable);
    result.typed.relative = true;
    path.push_back('\\');
    path += current.path;
    if (path.back() != '\\') path.push_back('\\');
  }

  // The platform hears which rule the name broke where, then the name is
  // refused.
  if (const std::optional<NameRefusal> why = PathBuilder(name, result).build(next, result)) {
    platform.notes().name_refused(name, *why);
    raise_error(kErrBadFileName);
  }
  return result;
}

std::optional<NameRefusal> broken_path_rule(std::string_view name) {
  if (name.size() < 3) return NameRefusal{Rule::kTooLong, 0};
  CanonicalName result;
  result.path.push_back(static_cast<char>(raise_letter(static_cast<std::uint8_t>(name[0]))));
  result.path.push_back(':');
  result.typed.drive_given = true;
  const std::optional<NameRefusal> why = PathBuilder(name, result).build(2, result);
  if (why || !result.wildcard) return why;
  // The last component names no file of its own.
  return NameRefusal{Rule::kWildcard, name.find_last_of("*?")};
}

}  // namespace quorvelt
