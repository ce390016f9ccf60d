#include "platform/posix/posix_path_notes.h"

#include "base/cp437.h"
#include "base/dos_names.h"
#include "platform/machine_core.h"
#include "platform/refused_name_words.h"

namespace quorvelt {
namespace {

using Rule = NameRefusal::Rule;

// Text for a terminal: UTF-8 as it is, but each control character (C0,
// DEL, C1) and each byte that is no UTF-8 shown as "?".
std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead < 0x20 || lead == 0x7F ? '?' : static_cast<char>(lead));
      ++i;
      continue;
    }
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    const std::string_view sequence = text.substr(i, length);
    if (!is_utf8(sequence)) {
      out.push_back('?');
      ++i;
      continue;
    }
    const bool c1 = lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
    if (c1) {
      out.push_back('?');
    } else {
      out.append(sequence);
    }
    i += length;
  }
  return out;
}

// A word for the shell: in single quotes where it needs any.
std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '/' ||
                      c == '-' || c == '_';
    plain = plain && safe;
  }
  if (plain) return std::string(text);
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word.push_back(c);
    }
  }
  word.push_back('\'');
  return word;
}

// The host path that a typed name stands for: drive C: left out, "/" for
// "\", code page 437 in UTF-8 where the name is no UTF-8.
std::string host_form_of_name(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && (name[0] == 'c' || name[0] == 'C'))
    name.remove_prefix(2);
  std::string path = is_utf8(name) ? std::string(name) : cp437_to_utf8(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += "'" + names[i] + "'";
  }
  return list;
}

}  // namespace

std::string path_note(std::string_view host_path, std::string_view why) {
  return NoteSlot::line(printable(host_path), printable(why));
}

std::string why_ambiguous(const ComponentMatch& match, std::string_view canonical) {
  std::string how;
  switch (match.step) {
    case MatchStep::kExact: how = "as typed"; break;
    case MatchStep::kCase: how = "when case is ignored"; break;
    case MatchStep::kDosForm:
      how = "by their DOS name " + cp437_to_utf8(canonical);
      break;
    case MatchStep::kNone: break;
  }
  return "Ambiguous: " + quoted_list(match.names) +
         (match.names.size() == 2 ? " both" : " all") + " match " + how +
         "; nothing was opened, type the name exactly as it is";
}

std::string refused_name_note(std::string_view name, NameRefusal why,
                              std::string_view default_name) {
  const std::string path = host_form_of_name(name);
  const std::string link = "link a short name to it (ln -s " + shell_word(path) + " " +
                           shell_word(default_name) + ") and press Enter at the question";
  std::string text = broken_rule_of(name, why);
  if (breaks_a_name(why)) {
    text += "; rename the file, or " + link;
  } else if (why.rule == Rule::kTooLong) {
    text = starts_at_root(name)
               ? "Longer than the 129 characters of a DOS path; in a shorter "
                 "directory, " + link
               : "Longer than the 129 characters of a DOS path with the "
                 "working directory in front; run quorvelt from a shorter "
                 "directory";
  }
  return path_note(path, text);
}

}  // namespace quorvelt
