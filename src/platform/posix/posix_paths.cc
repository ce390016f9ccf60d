/*
 * Turns a DOS path, given in canonical form and as typed components, into a path for the host's
 * calls. direct_host_path works from the spelling alone and asks nothing of the file system;
 * host_path_of walks the components in order and has match_component look for them in the
 * directory reached so far, seen through HostDirectory. Both begin with start_of, extend the path
 * with join and close it with finished, so an empty path means the working directory until that
 * last step.
 */
#include "platform/posix/posix_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "platform/posix/component_lookup.h"
#include "platform/posix/posix_path_notes.h"

namespace quorvelt {
namespace {

bool on_drive_c(std::string_view canonical) {
  // Three characters at least: host_path_of cuts them off with substr(3), so "C:" without a
  // separator has to fail here.
  return canonical.size() >= 3 && raise_letter(static_cast<std::uint8_t>(canonical[0])) == 'C' &&
         canonical[1] == ':' && is_separator(static_cast<std::uint8_t>(canonical[2]));
}

// "" stands for the working directory.
std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  if (path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// Where the typed components start: the root, or the working directory
// and the real directories above it.
std::string start_of(const TypedPath& typed) {
  if (!typed.relative) return "/";
  std::string path;
  // Two levels up give ".." and then "../.."; with none the path stays empty.
  for (std::uint16_t i = 0; i < typed.up; ++i) path = join(path, "..");
  return path;
}

// A path that ends with its separator names a directory, and says so.
std::string finished(std::string path, bool names_directory) {
  if (path.empty()) return names_directory ? "./" : ".";
  if (names_directory && path.back() != '/') path.push_back('/');
  return path;
}

bool names_directory(const TypedPath& typed) {
  return typed.components.empty() || typed.components.back().empty();
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One directory of the host, as the lookup sees it.
class HostDirectory : public DirectoryView {
 public:
  HostDirectory(const std::string& path, bool directories_only)
      : path_(path.empty() ? "." : path), directories_only_(directories_only) {}

  bool has(const std::string& name) override {
    const std::string path = join(path_, name);
    // As a folder, a link counts by what it leads to; otherwise lstat finds the entry itself, even
    // a link whose target is gone.
    if (directories_only_) return is_directory(path);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::optional<std::vector<std::string>> names() override {
    DIR* dir = ::opendir(path_.c_str());
    // No value means that the directory could not be opened, unlike an empty list for one without
    // entries.
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The entry's type saves a stat for directories and plain files. A link, or a file system
      // that reports no type, needs is_directory to decide.
      if (directories_only_ && entry->d_type != DT_DIR) {
        const bool maybe = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (!maybe || !is_directory(join(path_, name))) continue;
      }
      names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
  }

 private:
  std::string path_;
  bool directories_only_;
};

}  // namespace

// "/home/me//src/" becomes "HOME\ME\SRC", and the root an empty string. A path that does not
// convert to code page 437 keeps its own bytes, with a to z still raised.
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

std::optional<std::string> direct_host_path(std::string_view canonical, const TypedPath& typed) {
  if (!on_drive_c(canonical)) return std::nullopt;
  std::string path = start_of(typed);
  for (const std::string& component : typed.components) {
    if (component.empty()) continue;
    if (exact_spellings(component).size() != 1) return std::nullopt;
    path = join(path, component);
  }
  return finished(path, names_directory(typed));
}

HostPath host_path_of(std::string_view canonical, const TypedPath& typed, Lookup lookup) {
  if (!on_drive_c(canonical)) {
    return {{},
            kDosPathNotFound,
            std::string(canonical),
            "No such drive (C: is the only one, and it is /)",
            true};
  }
  // The typed components stand for the last components of the canonical
  // path; those before them are the working directory's.
  const std::vector<std::string_view> parts = split_components(canonical.substr(3));
  const std::vector<std::string>& components = typed.components;
  // Checked first, because the subtraction below is unsigned and would wrap around. For
  // C:\HOME\ME\SRC\A.TXT typed as src\a.txt, four parts less two components make first 2, so "src"
  // pairs with SRC and "a.txt" with A.TXT.
  if (components.size() > parts.size())
    return {{}, kDosPathNotFound, std::string(canonical), "No such directory"};
  const std::size_t first = parts.size() - components.size();
  const bool whole_path_is_directory = names_directory(typed);

  std::string path = start_of(typed);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (component.empty()) continue;  // two separators in a row
    // The last component may be a plain file unless the path ended with a separator; those before
    // it have to be directories.
    const bool folder = whole_path_is_directory || i + 1 < components.size();
    HostDirectory directory(path, folder);
    const ComponentMatch match = match_component(component, parts[first + i], directory);
    if (match.names.size() == 1) {
      path = join(path, match.names.front());
      continue;
    }
    const std::string tried = join(path, host_spelling(component));
    const DosError missing = folder ? kDosPathNotFound : kDosFileNotFound;
    // Tested before lookup is looked at, so kCreate makes no new file where several entries match.
    if (match.names.size() > 1)
      return {{}, missing, tried, why_ambiguous(match, parts[first + i]), false, true};
    if (folder) return {{}, missing, tried, "No such directory"};
    if (lookup == Lookup::kExisting) return {{}, missing, tried, "No such file"};
    // folder is false here, so this was the last component and the loop ends.
    path = tried;  // the new file gets the name as typed
  }
  return {finished(path, whole_path_is_directory), kDosOk, {}, {}};
}

}  // namespace quorvelt
