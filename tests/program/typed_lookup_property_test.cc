// The promise that the three bytes land in the file the user named, or
// nowhere, tried on the built program over generated trees whose names
// collide in every way the lookup knows: case twins, long names that share
// an 8.3 form, names that differ only past the eighth character or the third
// of the extension, trailing dots, UTF-8 names, backups of the image beside
// it or in its place.  The answers are those
// names, their case variants, their cut and DOS forms, and the code page 437
// spelling that a terminal gives.  The oracle is written from the rules as
// the manual states them, not from the program's lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/binary_run.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;
using testing::BinaryResult;
using testing::TempDir;

// ------------------------------------------------------------ the rules

std::string with_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A component in capitals (a to z only) and cut to 8.3: up to 8 characters
// of name, a ninth begins the extension behind a dot, up to 3 of extension
// and the rest dropped; none where the rules refuse it.  Only the
// characters that the trees below use are judged.
std::optional<std::string> dos_cut(std::string_view name) {
  if (name.empty() || name.front() == '.') return std::nullopt;
  std::string out;
  std::size_t in_name = 0;
  std::optional<std::size_t> extension;  // characters so far, once begun
  for (const char c : with_case(name, true)) {
    if (c == '.') {
      if (extension) return std::nullopt;
      extension = 0;
      out.push_back('.');
      continue;
    }
    if (!extension && in_name == 8) {
      extension = 0;
      out.push_back('.');
    }
    if (!extension) {
      ++in_name;
      out.push_back(c);
    } else if (*extension < 3) {
      ++*extension;
      out.push_back(c);
    }
  }
  return out;
}

std::string without_empty_extension(std::string name) {
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

// The DOS form of a name found on Linux: its UTF-8 as code page 437 where
// it can be, cut; "IMG." is "IMG".  (What a user may type for it.)
std::optional<std::string> dos_form_of_linux_name(const std::string& name) {
  const std::optional<std::string> cp437 = utf8_to_cp437(name);
  const std::optional<std::string> cut = dos_cut(cp437 ? *cp437 : name);
  if (!cut) return std::nullopt;
  return without_empty_extension(*cut);
}

// The DOS name that a name found on Linux already is, whole: as above, but
// none where the cut would change it ("u4c-brit.d64~", "Emulation").
std::optional<std::string> dos_name_of_linux_name(const std::string& name) {
  const std::optional<std::string> cp437 = utf8_to_cp437(name);
  const std::string upper = with_case(cp437 ? *cp437 : name, true);
  if (dos_cut(upper) != upper) return std::nullopt;
  return without_empty_extension(upper);
}

// A tree: every path below the root, "/" standing for a directory.
using Tree = std::map<std::string, bool>;  // path -> is a directory

std::vector<std::string> children(const Tree& tree, const std::string& dir, bool directories_only) {
  std::vector<std::string> names;
  const std::string prefix = dir.empty() ? "" : dir + "/";
  for (const auto& [path, is_dir] : tree) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = path.substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string::npos) continue;
    if (directories_only && !is_dir) continue;
    names.push_back(rest);
  }
  return names;
}

struct Expected {
  int status = 0;
  std::string patched;  // the one file that gets the bytes, on status 0
};

// What the answer must do when the program runs in cwd (a path below the
// root of tree, "" for the root itself).
Expected expected(const Tree& tree, const std::string& cwd, const std::string& answer) {
  const std::string text = answer.empty() ? ".\\u4c-brit.d64" : answer;
  std::vector<std::string> typed;
  std::string part;
  for (const char c : text + "/") {
    if (c != '/' && c != '\\') {
      part.push_back(c);
      continue;
    }
    typed.push_back(part);
    part.clear();
  }
  // The path rules first, for the whole answer.
  for (const std::string& t : typed)
    if (t != "." && t != ".." && !dos_cut(t)) return {64, ""};

  std::vector<std::string> at;  // where the lookup stands, from the root
  if (!cwd.empty()) at.push_back(cwd);
  const auto here = [&] {
    std::string path;
    for (const std::string& p : at) path += (path.empty() ? "" : "/") + p;
    return path;
  };
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::string& t = typed[i];
    if (t == ".") continue;
    if (t == "..") {
      at.pop_back();
      continue;
    }
    const bool folder = i + 1 < typed.size();
    const std::vector<std::string> entries = children(tree, here(), folder);
    const std::set<std::string> as_typed = {t, cp437_to_utf8(t)};
    std::set<std::string> spellings = as_typed;
    for (const std::string& s : as_typed) spellings.insert(without_empty_extension(s));
    std::set<std::string> found;
    for (const std::string& e : entries)
      if (spellings.count(e) != 0) found.insert(e);
    if (found.empty()) {
      for (const std::string& e : entries)
        for (const std::string& s : spellings)
          if (with_case(e, true) == with_case(s, true)) found.insert(e);
    }
    if (found.empty() && with_case(t, true) == *dos_cut(t)) {
      for (const std::string& e : entries)
        if (dos_name_of_linux_name(e) == without_empty_extension(*dos_cut(t))) found.insert(e);
    }
    if (found.size() != 1) return {folder ? 76 : 53, ""};
    at.push_back(*found.begin());
  }
  const std::string target = here();
  if (tree.at(target)) return {75, ""};
  return {0, target};
}

// ------------------------------------------------------------ the trees

// clang-format off
const std::vector<std::string> kFolderNames = {
    "Disk Images", "Disk Images Backup", "disk images", "disk ima.ges", "Emulation",
    "emulation", "EMULATION", "emulatio.n", "j\xc3\xbcrgen", "J\xc3\x9cRGEN", "jurgen",
    "dir.", "dir", "...", "caf\xe9",
};
// clang-format on
// clang-format off
const std::vector<std::string> kFileNames = {
    "u4c-brit.d64", "U4C-BRIT.D64", "U4c-Brit.d64", "u4c-brit.d64_copy", "u4c-brit.d64x",
    "u4c-britannia", "u4c-brit.ann", "verylongfilename", "verylongfilenamf", "VeryLongFile",
    "verylong.fil", "name.extension", "name.extensioo", "NAME.EXT", "img", "img.", "IMG",
    "m\xc3\xbcll.d64", "M\xc3\xbcll.d64", "Ultima IV - Britannia.d64",
    // Backups beside the image, which its DOS form must never reach.
    "u4c-brit.d64_orig", "u4c-brit.d64~", "u4c-brit.d64-backup", "u4c-brit.d64 (copy)",
    "U4C-BRIT.D64.bak",
};
// clang-format on

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

bool chance(std::mt19937& rng, int percent) {
  return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
}

std::vector<std::string> some_of(std::mt19937& rng, const std::vector<std::string>& from,
                                 std::size_t most) {
  std::vector<std::string> names = from;
  std::shuffle(names.begin(), names.end(), rng);
  names.resize(std::uniform_int_distribution<std::size_t>(1, most)(rng));
  return names;
}

Tree generate(std::mt19937& rng) {
  Tree tree;
  for (const std::string& folder : some_of(rng, kFolderNames, 5)) {
    tree[folder] = true;
    for (const std::string& file : some_of(rng, kFileNames, 4)) tree[folder + "/" + file] = false;
  }
  for (const std::string& file : some_of(rng, kFileNames, 6)) {
    if (tree.count(file) == 0) tree[file] = false;
  }
  return tree;
}

// One component as a user might type it for name.
std::string typed_for(std::mt19937& rng, const std::string& name) {
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: {  // another case
      std::string out = name;
      for (char& c : out)
        if (chance(rng, 50)) c = with_case(std::string(1, c), chance(rng, 50))[0];
      return out;
    }
    case 1:  // the cut form, as typed in small letters
      if (const auto cut = dos_cut(name)) return with_case(*cut, false);
      return name;
    case 2:  // the DOS form in capitals
      if (const auto form = dos_form_of_linux_name(name)) return *form;
      return name;
    case 3:  // as a terminal's key gives it: code page 437
      if (const auto cp437 = utf8_to_cp437(name)) return *cp437;
      return name;
    case 4:  // an empty extension
      return name.find('.') == std::string::npos ? name + "." : name;
    default: return name;
  }
}

std::string answer_for(std::mt19937& rng, const Tree& tree, const std::string& cwd) {
  if (chance(rng, 12)) return "";
  std::vector<std::string> targets;
  for (const auto& [path, is_dir] : tree)
    if (!is_dir || chance(rng, 20)) targets.push_back(path);
  std::string target = pick(rng, targets);
  if (chance(rng, 15)) target = pick(rng, kFileNames);  // there or not
  const char separator = chance(rng, 50) ? '\\' : '/';
  std::string answer;
  const std::string prefix = cwd + "/";
  if (!cwd.empty() && target.compare(0, prefix.size(), prefix) == 0 && chance(rng, 70)) {
    target = target.substr(prefix.size());
  } else if (!cwd.empty()) {
    answer = std::string("..") + separator;
  } else if (chance(rng, 20)) {
    answer = std::string(".") + separator;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= target.size(); ++i) {
    if (i < target.size() && target[i] != '/') continue;
    if (start > 0) answer.push_back(separator);
    answer += typed_for(rng, target.substr(start, i - start));
    start = i + 1;
  }
  return answer;
}

std::string content_of(const std::string& path) { return "the file " + path + "\n"; }

std::string patched(std::string content) {
  content.resize(73218, '\0');
  content[73215] = '\x00';
  content[73216] = '\x01';
  content[73217] = '\x02';
  return content;
}

std::string listing(const Tree& tree) {
  std::string out;
  for (const auto& [path, is_dir] : tree) out += "  " + path + (is_dir ? "/" : "") + "\n";
  return out;
}

TEST(TypedLookupProperty, BytesLandInTheFileNamedOrNowhere) {
  constexpr unsigned kTrees = 40;
  constexpr int kAnswersPerTree = 8;
  std::map<int, int> statuses;
  for (unsigned seed = 1; seed <= kTrees; ++seed) {
    std::mt19937 rng(seed);
    const Tree tree = generate(rng);
    TempDir dir;
    std::map<std::string, std::string> before;
    for (const auto& [path, is_dir] : tree) {
      if (is_dir) {
        fs::create_directories(dir.path() / path);
        before[path] = "/";
      } else {
        const std::string content = content_of(path);
        dir.write(path, {content.begin(), content.end()});
        before[path] = content;
      }
    }
    for (int round = 0; round < kAnswersPerTree; ++round) {
      std::vector<std::string> folders;
      for (const auto& [path, is_dir] : tree)
        if (is_dir) folders.push_back(path);
      const std::string cwd = chance(rng, 25) ? pick(rng, folders) : "";
      const std::string answer = answer_for(rng, tree, cwd);
      const Expected want = expected(tree, cwd, answer);
      ++statuses[want.status];

      const BinaryResult run = testing::run_binary(dir.path() / cwd, answer + "\r");
      std::map<std::string, std::string> after = before;
      if (want.status == 0) after[want.patched] = patched(before[want.patched]);
      const std::string story = "seed " + std::to_string(seed) + ", in '" + cwd + "', answer '" +
                                answer + "'\n" + listing(tree) + run.err;
      EXPECT_EQ(run.status, want.status) << story;
      EXPECT_EQ(testing::snapshot(dir.path()), after) << story;
      EXPECT_EQ(run.err.empty(), run.status == 0) << story;
      if (HasFailure()) return;
      if (want.status == 0) {
        const std::string& content = before[want.patched];
        dir.write(want.patched, {content.begin(), content.end()});
      }
    }
  }
  // The trees must give every outcome, or they test too little.
  std::printf("answers by outcome:");
  for (const auto& [status, count] : statuses) std::printf(" %d: %d", status, count);
  std::printf("\n");
  for (const int status : {0, 53, 64, 75, 76})
    EXPECT_GT(statuses[status], 0) << "no answer ended with " << status;
}

}  // namespace
}  // namespace quorvelt
