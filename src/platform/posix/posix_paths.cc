#include "platform/posix/posix_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "base/cp437.h"
#include "base/dos_names.h"

namespace quorvelt {
namespace {

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(static_cast<std::uint8_t>(path[i]))) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// "IMG." and "IMG" name the same entry.
std::string_view without_empty_extension(std::string_view name) {
  if (name.size() > 1 && name.back() == '.' && name != "..")
    name.remove_suffix(1);
  return name;
}

bool equal_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (raise_letter(static_cast<std::uint8_t>(a[i])) !=
        raise_letter(static_cast<std::uint8_t>(b[i])))
      return false;
  }
  return true;
}

// The canonical form of a host name; the name's own bytes where they are no
// UTF-8 or have no code page 437 spelling.
std::optional<std::string> form_of_host_name(const std::string& name) {
  const std::optional<std::string> cp437 = utf8_to_cp437(name);
  std::optional<std::string> form = dos_form_of(cp437 ? *cp437 : name);
  if (form) *form = std::string(without_empty_extension(*form));
  return form;
}

std::string join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in directory (without "." and ".."); only the directories among
// them when directories_only.  None when the directory cannot be read.
std::optional<std::vector<std::string>> list(const std::string& directory,
                                             bool directories_only) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (directories_only && entry->d_type != DT_DIR) {
      const bool maybe = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      if (!maybe || !is_directory(join(directory, name))) continue;
    }
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string dos_directory_of(std::string_view host_directory) {
  const std::optional<std::string> cp437 = utf8_to_cp437(host_directory);
  const std::string_view bytes = cp437 ? std::string_view(*cp437) : host_directory;
  std::string dos;
  for (const char ch : bytes) {
    if (ch == '/') {
      if (!dos.empty() && dos.back() != '\\') dos.push_back('\\');
      continue;
    }
    dos.push_back(static_cast<char>(raise_letter(static_cast<std::uint8_t>(ch))));
  }
  if (!dos.empty() && dos.back() == '\\') dos.pop_back();
  return dos;
}

std::string match_entry(std::string_view component,
                        const std::vector<std::string>& names) {
  const std::string_view key = without_empty_extension(component);
  if (key.empty()) return {};
  const std::string host_key = cp437_to_utf8(key);
  const std::optional<std::string> key_form = dos_form_of(key);

  const std::string* by_case = nullptr;
  const std::string* by_form = nullptr;
  for (const std::string& name : names) {
    if (name == host_key) return name;
    if (equal_but_case(name, host_key)) {
      if (by_case == nullptr || name < *by_case) by_case = &name;
      continue;
    }
    if (by_case != nullptr || !key_form) continue;
    const std::optional<std::string> form = form_of_host_name(name);
    if (form && *form == without_empty_extension(*key_form) &&
        (by_form == nullptr || name < *by_form))
      by_form = &name;
  }
  if (by_case != nullptr) return *by_case;
  if (by_form != nullptr) return *by_form;
  return {};
}

HostPath host_path_of(std::string_view canonical, const WorkingDirectory& cwd,
                      Lookup lookup) {
  // Drive C: is the only drive.
  if (canonical.size() < 3 || raise_letter(static_cast<std::uint8_t>(canonical[0])) != 'C' ||
      canonical[1] != ':' || !is_separator(static_cast<std::uint8_t>(canonical[2])))
    return {{}, kDosPathNotFound};

  // Two separators in a row count as one, as on the host; a separator at the
  // end leaves the path naming its directory.
  std::vector<std::string_view> parts = split(canonical.substr(3));
  const bool names_directory = parts.back().empty();
  std::erase_if(parts, [](std::string_view p) { return p.empty(); });
  for (std::string_view& part : parts) part = without_empty_extension(part);

  std::vector<std::string_view> cwd_parts = split(cwd.dos);
  std::erase_if(cwd_parts, [](std::string_view p) { return p.empty(); });
  std::size_t shared = 0;
  while (shared < parts.size() && shared < cwd_parts.size() &&
         parts[shared] == cwd_parts[shared])
    ++shared;

  // Below the working directory, or one of the directories above it, the
  // path goes through the real directories, whatever their names are;
  // anything else is looked up from the root.
  std::string path;
  if (shared == cwd_parts.size() || shared > 0) {
    path = cwd.host;
    for (std::size_t up = shared; up < cwd_parts.size(); ++up) path = join(path, "..");
  } else {
    path = "/";
  }

  for (std::size_t i = shared; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool last = i + 1 == parts.size() && !names_directory;
    if (part == "." || part == "..") {
      path = join(path, part);
      continue;
    }
    const std::optional<std::vector<std::string>> names = list(path, !last);
    std::string found;
    if (!names) {
      // An unreadable directory may still be passed through: try the name.
      found = cp437_to_utf8(part);
    } else {
      found = match_entry(part, *names);
    }
    if (found.empty()) {
      if (!last) return {{}, kDosPathNotFound};
      if (lookup == Lookup::kExisting) return {{}, kDosFileNotFound};
      const std::optional<std::string> form = dos_form_of(part);
      found = cp437_to_utf8(form ? std::string_view(*form) : part);
    }
    path = join(path, found);
  }
  if (names_directory) path = join(path, "");
  return {path, kDosOk};
}

}  // namespace quorvelt
