#include "files/path_rules.h"

#include "base/dos_names.h"
#include "base/error.h"
#include "files/devices.h"

namespace quorvelt {
namespace {

// The drive number of the current-directory call: 1 = A: ... 26 = Z:.  A
// drive "letter" that is no letter names no drive at all.
std::uint8_t drive_number(std::uint8_t letter) {
  if (letter < 'A' || letter > 'Z') return 0xFF;
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

void check_length(const std::string& path) {
  if (path.size() > kMaxCanonicalPath) raise_error(kErrBadFileName);
}

// The component that starts at start is "." (dots 1) or ".." (dots 2):
// removes it with the separator behind it, if any; ".." takes the component
// before it too.  Every path starts with "X:" and a separator at index 2, so
// a ".." right behind that one would rise above the root.
void drop_dot_component(std::string& path, std::size_t start, int dots) {
  if (dots == 1) {
    path.resize(start);
    return;
  }
  const std::size_t separator = start - 1;
  if (separator <= 2) raise_error(kErrBadFileName);
  std::size_t before = separator - 1;
  while (!is_separator(static_cast<std::uint8_t>(path[before]))) --before;
  path.resize(before + 1);
}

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
  } else {
    drive = static_cast<std::uint8_t>('A' + platform.current_drive());
  }
  path.push_back(static_cast<char>(drive));
  path.push_back(':');

  if (next == name.size() ||
      !is_separator(static_cast<std::uint8_t>(name[next]))) {
    const DirectoryResult current = platform.current_directory(drive_number(drive));
    if (current.error != kDosOk) raise_error(kErrDeviceUnavailable);
    path.push_back('\\');
    path += current.path;
    if (path.back() != '\\') path.push_back('\\');
    // A long working directory leaves no room for the name.
    check_length(path);
  }

  // The component being read starts at component; for an absolute path the
  // first separator closes the empty component of the drive.
  std::size_t component = path.size();
  ComponentRules rules;
  for (; next < name.size(); ++next) {
    const std::uint8_t c = raise_letter(static_cast<std::uint8_t>(name[next]));
    path.push_back(static_cast<char>(c));
    check_length(path);
    if (is_separator(c)) {
      if (rules.dots() != 0) drop_dot_component(path, component, rules.dots());
      component = path.size();
      rules = ComponentRules();
      continue;
    }
    switch (rules.feed(c)) {
      case ComponentRules::Verdict::kKeep:
        break;
      case ComponentRules::Verdict::kKeepAfterDot:
        path.insert(path.size() - 1, 1, '.');
        check_length(path);
        break;
      case ComponentRules::Verdict::kDrop:
        path.pop_back();
        break;
      case ComponentRules::Verdict::kRefuse:
        raise_error(kErrBadFileName);
    }
  }
  // A last "." or ".." leaves the path ending with the separator before it.
  if (rules.dots() != 0) drop_dot_component(path, component, rules.dots());
  result.wildcard = rules.wildcard();
  return result;
}

}  // namespace quorvelt
