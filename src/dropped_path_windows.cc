#include <windows.h>

#include <optional>
#include <string>

#include "dropped_path.h"
#include "patch/path_answer.h"
#include "platform/refused_name_words.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/windows_paths.h"

namespace quorvelt {
namespace {

// path in full, as Windows resolves it from the current folder; without the
// prefix of a long path ("\\?\C:\..." is "C:\...", "\\?\UNC\..." "\\...").
std::wstring full_path_of(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  const DWORD got = n == 0 ? 0 : ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  if (full.starts_with(L"\\\\?\\UNC\\")) return L"\\" + full.substr(7);
  if (full.starts_with(L"\\\\?\\")) return full.substr(4);
  return full;
}

// The short form of an existing path, each component as the volume keeps
// its 8.3 name (a component without one keeps its long name); none for a
// path that is not there, and error then says why.
std::optional<std::wstring> short_path_of(const std::wstring& full, DWORD& error) {
  error = ERROR_SUCCESS;
  const DWORD n = ::GetShortPathNameW(full.c_str(), nullptr, 0);
  if (n == 0) error = ::GetLastError();
  if (n == 0) return std::nullopt;
  std::wstring short_path(n, L'\0');
  const DWORD got = ::GetShortPathNameW(full.c_str(), short_path.data(), n);
  if (got == 0) error = ::GetLastError();
  if (got == 0 || got >= n) return std::nullopt;
  short_path.resize(got);
  return short_path;
}

bool on_a_drive(std::wstring_view full) {
  return full.size() >= 3 &&
         ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z')) &&
         full[1] == L':' && full[2] == L'\\';
}

// Why the path is not the answer, in a few words.
std::string why_not(const PathAnswer& answer) {
  switch (answer.unfit) {
    case PathAnswer::Unfit::kNone: break;
    case PathAnswer::Unfit::kCharacters:
      return "Its name has a character that code page 437 lacks, and the volume keeps no short "
             "name for it; rename it";
    case PathAnswer::Unfit::kRules:
      if (answer.rule.rule == NameRefusal::Rule::kTooLong)
        return "Longer than the 129 characters of a DOS path, in its short form too; move it to "
               "a folder with a shorter path";
      return broken_rule_of(answer.refused, answer.rule) +
             ", and the volume keeps no short name that the DOS rules take; move or rename it "
             "so that every name on its path has 8 characters, a dot and 3 more at most";
    case PathAnswer::Unfit::kLine:
      return "Longer than the 255 characters that the answer holds; move it to a folder with a "
             "shorter path";
  }
  return {};
}

std::string note_on(std::wstring_view path, std::string_view why) {
  return windows_path_note(path, "Not put in the answer, which begins empty: " + std::string(why));
}

}  // namespace

DroppedPath answer_of_dropped_path(std::string_view path) {
  const std::wstring full = full_path_of(wide_of_utf8(path));
  if (full.starts_with(L"\\\\.\\"))
    return {"", note_on(full, "A device name of Windows, not a file")};
  if (!on_a_drive(full)) return {"", note_on(full, network_path_advice(full))};
  NamedPath named;
  named.long_form = cp437_of(full);
  // The short form is asked for only where the long one will not do.
  PathAnswer answer = answer_for_path(named);
  DWORD error = ERROR_SUCCESS;
  if (answer.unfit != PathAnswer::Unfit::kNone) {
    if (const std::optional<std::wstring> short_path = short_path_of(full, error))
      named.short_form = cp437_of(*short_path);
    answer = answer_for_path(named);
  }
  if (answer.unfit == PathAnswer::Unfit::kNone) return {answer.answer, ""};
  // A path that is not there has no short form either: that it is not
  // there is what the user needs to hear.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    return {"", note_on(full, english_reason(error))};
  return {"", note_on(full, why_not(answer))};
}

std::string several_paths_note(std::size_t count) {
  return "quorvelt: " + std::to_string(count) +
         " files given, and quorvelt patches one at a time; the answer begins empty: drop one "
         "file on it, or give its path\n";
}

}  // namespace quorvelt
