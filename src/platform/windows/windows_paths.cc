/*
 * Turns names held as code page 437 or UTF-8 bytes into the UTF-16 paths Windows takes, and words
 * the notes about paths that could not be used. Both readings of a typed path share
 * windows_path_of and differ only in the converter they hand it. Comparisons of names go through
 * raised, so the case of letters does not count. Notes and advice pass their paths through
 * visible_windows_path before showing them. The functions keep no state between calls.
 */
#include "platform/windows/windows_paths.h"

#include <windows.h>

#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/utf8.h"
#include "base/visible_text.h"
#include "platform/machine_core.h"
#include "platform/refused_name_words.h"

namespace quorvelt {
namespace {

using Rule = NameRefusal::Rule;

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(raise_letter(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace

std::wstring wide_of_cp437(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Where char is signed, a byte above 7Fh would be negative, pass the test below 0x80 and miss
    // its glyph.
    const auto byte = static_cast<std::uint8_t>(ch);
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte)
                              : static_cast<wchar_t>(cp437_glyph(byte)));
  }
  return out;
}

std::optional<std::string> cp437_of(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const std::optional<std::uint8_t> byte = cp437_byte(static_cast<char32_t>(c));
    // One character without a byte refuses the whole text: a name with a substitute in it would be
    // a different name.
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::optional<std::string> raised_cp437_of(std::wstring_view text) {
  std::optional<std::string> out = cp437_of(text);
  if (out) *out = raised(*out);
  return out;
}

std::string utf8_of(std::wstring_view text) {
  // WideCharToMultiByte fails on a length of zero, so empty text is answered before the call. The
  // first call below only measures, and a failure there gives an empty string.
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
  return out;
}

wchar_t drive_of(std::string_view canonical) {
  return canonical.empty()
             ? L'C'
             : static_cast<wchar_t>(raise_letter(static_cast<std::uint8_t>(canonical[0])));
}

namespace {

// The typed path on its drive, each component turned into UTF-16 by
// wide_of.
template <typename WideOf>
std::wstring windows_path_of(wchar_t drive, const TypedPath& typed, WideOf wide_of) {
  // The braces make a string of two characters, the letter and the colon. A relative path with one
  // step up and the components A, empty, B on drive C becomes C:..\A\B.
  std::wstring path{drive, L':'};
  if (!typed.relative) path.push_back(L'\\');
  for (std::uint16_t i = 0; i < typed.up; ++i) path += L"..\\";
  // True until a component is written: the prefix needs no separator after it. It also keeps a
  // lone empty component from adding a second backslash to the root, while A followed by an empty
  // one ends as A\.
  bool first = true;
  for (const std::string& component : typed.components) {
    if (component.empty()) continue;  // two separators in a row
    if (!first) path.push_back(L'\\');
    path += wide_of(component);
    first = false;
  }
  // A path that ends with its separator names a directory, and says so.
  if (!typed.components.empty() && typed.components.back().empty() && !first) path.push_back(L'\\');
  return path;
}

}  // namespace

std::wstring wide_of_utf8(std::string_view bytes) {
  std::wstring out;
  for (std::size_t i = 0; i < bytes.size();) {
    std::optional<char32_t> read = read_utf8(bytes, i);
    if (!read) {
      // A failed read costs one byte and decoding resumes at the next; after a good read the loop
      // relies on read_utf8 having moved i.
      read = U'\uFFFD';
      ++i;
    }
    const char32_t c = *read;
    if (c > 0xFFFF) {
      // Beyond FFFFh a character takes two units: U+1F600 less 10000h is F600h, whose upper bits
      // give D83Dh and lower ten DE00h.
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

std::wstring typed_windows_path(wchar_t drive, const TypedPath& typed) {
  return windows_path_of(drive, typed, wide_of_cp437);
}

std::optional<std::wstring> typed_utf8_windows_path(wchar_t drive, const TypedPath& typed) {
  bool beyond_ascii = false;
  for (const std::string& component : typed.components) {
    if (!is_utf8(component)) return std::nullopt;
    for (const char c : component)
      beyond_ascii = beyond_ascii || static_cast<std::uint8_t>(c) >= 0x80;
  }
  // With ASCII alone both readings spell the same path, so there is no second one to offer.
  if (!beyond_ascii) return std::nullopt;
  return windows_path_of(drive, typed, wide_of_utf8);
}

std::optional<std::wstring> canonical_windows_path(std::string_view canonical,
                                                   const TypedPath& typed) {
  // Drive letter, colon and backslash are skipped below, and substr would throw on anything
  // shorter.
  if (canonical.size() < 3) return std::nullopt;
  const std::vector<std::string_view> parts = split_components(canonical.substr(3));
  const std::vector<std::string>& components = typed.components;
  if (components.size() > parts.size()) return std::nullopt;
  // The typed components are matched against the tail, since a relative path has folders in front
  // that were not typed. For games\x.d64 and C:\DOS\GAMES\X.D64, first is 1. The size check above
  // keeps this subtraction from wrapping.
  const std::size_t first = parts.size() - components.size();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (raised(components[i]) != parts[first + i]) return std::nullopt;
  }
  return wide_of_cp437(canonical);
}

std::optional<std::string> windows_device_of(const TypedPath& typed) {
  if (typed.components.empty()) return std::nullopt;
  std::string_view name = typed.components.back();
  // The cut is at the first dot, and without one find gives npos and the whole name stays. "Lpt1
  // .d64" becomes "Lpt1 ", then "Lpt1", then LPT1.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::string device = raised(name);
  for (const char* fixed : {"CON", "PRN", "AUX", "NUL"})
    if (device == fixed) return device;
  // The length is tested first, so device[3] exists; COM10 and COM0 both count as files.
  if (device.size() == 4 && (device.starts_with("COM") || device.starts_with("LPT")) &&
      device[3] >= '1' && device[3] <= '9')
    return device;
  return std::nullopt;
}

std::string visible_windows_path(std::wstring_view path) {
  // A backslash is no part of a Windows name: each component is made
  // visible on its own, and the separators stay single.
  std::string shown;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(L'\\', start);
    // For the last component end is npos, and substr shortens the oversized count to what remains.
    shown += visible_text(utf8_of(path.substr(start, end - start)));
    if (end == std::wstring_view::npos) return shown;
    shown.push_back('\\');
    start = end + 1;
  }
}

std::string windows_path_note(std::wstring_view path, std::string_view why) {
  return NoteSlot::line(visible_windows_path(path), why);
}

std::string windows_refused_name_note(std::string_view name, NameRefusal why) {
  const std::wstring path = wide_of_cp437(name);
  std::string text = broken_rule_of(name, why);
  if (breaks_a_name(why)) {
    text += "; type its short name, which dir /x shows, or rename it";
  } else if (why.rule == Rule::kTooLong) {
    // This replaces the rule's own words instead of adding to them. The advice depends on the
    // path: one from the root is too long by itself, while another also counts the current folder.
    text = starts_at_root(name) ? "Longer than the 129 characters of a DOS path; type the short "
                                  "names, which dir /x shows"
                                : "Longer than the 129 characters of a DOS path with the current "
                                  "folder in front; run quorvelt from a folder with a shorter path";
  }
  return windows_path_note(path, text);
}

std::wstring network_share_of(std::wstring_view path) {
  // \\server\share: the server's name ends at the third backslash, the
  // share's at the fourth (or the path's end).
  std::size_t end = std::wstring_view::npos;
  // In \\nas\games\x.d64 the third backslash is at 5 and the fourth at 11, so the first 11
  // characters are the share. Without a third backslash end stays npos and the whole path comes
  // back.
  if (path.starts_with(L"\\\\")) {
    const std::size_t server_end = path.find(L'\\', 2);
    if (server_end != std::wstring_view::npos) end = path.find(L'\\', server_end + 1);
  }
  return std::wstring(path.substr(0, end));
}

std::wstring on_mapped_drive(std::wstring_view path) {
  std::wstring rest(path.substr(network_share_of(path).size()));
  // A path that is just the share leaves nothing behind it; the backslash makes the result N:\,
  // the root, where N: alone would mean that drive's current directory.
  if (rest.empty()) rest = L"\\";
  return L"N:" + rest;
}

// The N: in the wording and the one on_mapped_drive puts in front are separate literals and have
// to change together.
std::string network_path_advice(std::wstring_view path) {
  return "A network path, which a DOS path cannot name; map its share to a free drive letter "
         "(net use N: " +
         visible_windows_path(network_share_of(path)) + ") and name the file on that drive (" +
         visible_windows_path(on_mapped_drive(path)) + ")";
}

// The folder may be the share itself, in which case the place to start from reads N:\.
std::string network_folder_advice(std::wstring_view folder) {
  return "The current folder is a network path, which a DOS path cannot name, so a path "
         "without its drive letter names no file here; map its share to a free drive letter "
         "(net use N: " +
         visible_windows_path(network_share_of(folder)) + ") and start quorvelt there (" +
         visible_windows_path(on_mapped_drive(folder)) + "), or name the file with its drive";
}

}  // namespace quorvelt
