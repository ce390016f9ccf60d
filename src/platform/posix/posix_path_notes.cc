#include "platform/posix/posix_path_notes.h"

#include <cerrno>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/visible_text.h"
#include "platform/machine_core.h"
#include "platform/posix/errno_map.h"
#include "platform/refused_name_words.h"

namespace quorvelt {
namespace {

using Rule = NameRefusal::Rule;

// The most characters a DOS path holds (drive, colon and separator
// included), as the path rules count them.
constexpr std::size_t kDosPathLength = 129;

// A word for the shell: in single quotes where it needs any.
std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '/' || c == '-' || c == '_';
    plain = plain && safe;
  }
  if (plain) return std::string(text);
  // An apostrophe closes the quotes, stands in double quotes, and opens
  // them again: no backslash, which a note would show doubled.
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\"'\"'";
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
  return NoteSlot::line(visible_text(host_path), visible_text(why));
}

std::string dos_path_note(std::string_view canonical, std::string_view why) {
  std::string shown;
  bool first = true;
  for (const std::string_view component : split_components(canonical)) {
    if (!first) shown += '\\';
    first = false;
    shown += visible_text(cp437_to_utf8(component));
  }
  return NoteSlot::line(shown, visible_text(why));
}

std::string why_ambiguous(const ComponentMatch& match, std::string_view canonical) {
  std::string how;
  switch (match.step) {
    case MatchStep::kExact: how = "as typed"; break;
    case MatchStep::kCase: how = "when case is ignored"; break;
    case MatchStep::kDosForm: how = "by their DOS name " + cp437_to_utf8(canonical); break;
    case MatchStep::kNone: break;
  }
  return "Ambiguous: " + quoted_list(match.names) + (match.names.size() == 2 ? " both" : " all") +
         " match " + how + "; nothing was opened, type the name exactly as it is";
}

std::string refused_name_note(std::string_view name, NameRefusal why,
                              std::string_view default_name) {
  // A device name is no host path: it shows as typed.
  if (why.rule == Rule::kDevice)
    return path_note(is_utf8(name) ? std::string(name) : cp437_to_utf8(name),
                     broken_rule_of(name, why));
  const std::string path = host_form_of_name(name);
  // The advice is a command for the shell only where the name shows as it
  // is, so that what the user copies is the name on disk.
  const std::string source = shell_word(path);
  const std::string link = shell_word(default_name);
  // A name that begins with a dash, quoted or not, would be taken for ln's
  // options.
  const std::string end_of_options =
      path.starts_with('-') || default_name.starts_with('-') ? "-- " : "";
  const std::string way_on = shows_as_is(path)
                                 ? "link a short name to it (ln -s " + end_of_options + source +
                                       " " + link + ") and press Enter at the question"
                                 : "rename it to a short name without control characters";
  std::string text = broken_rule_of(name, why);
  if (breaks_a_name(why)) {
    text += shows_as_is(path) ? "; rename the file, or " + way_on : "; " + way_on;
  } else if (why.rule == Rule::kTooLong) {
    // The working directory is to blame where the name alone would fit
    // behind "C:\".
    const bool directory_to_blame =
        !starts_at_root(name) && (why.at == 0 || name.size() + 3 <= kDosPathLength);
    text = directory_to_blame ? "Longer than the 129 characters of a DOS path with the "
                                "working directory in front; run quorvelt from a shorter "
                                "directory"
                              : "Longer than the 129 characters of a DOS path; in a shorter "
                                "directory, " +
                                    way_on;
  }
  return path_note(path, text);
}

std::string stream_name(std::uint16_t handle) {
  switch (handle) {
    case 0: return "standard input";
    case 1: return "standard output";
    case 2: return "standard error";
    default: return "handle " + std::to_string(handle);
  }
}

std::string input_ended_note(bool terminal) {
  // The words are the tool's own: nothing in them is escaped.
  return NoteSlot::line(stream_name(0),
                        terminal ? "The end-of-file key or a hang-up ended it before Enter "
                                   "ended the answer"
                                 : kInputEndedEarly);
}

std::string missing_drive_note(std::uint8_t drive) {
  std::string name = drive >= 1 && drive <= 26 ? std::string(1, static_cast<char>('A' + drive - 1))
                                               : std::string("?");
  name += ':';
  return NoteSlot::line(name, "No such drive (C: is the only one, and it is /)");
}

std::string working_directory_note(int err) {
  const char* why =
      err == ENOENT ? "The working directory has been removed; change to one that exists "
                      "and run quorvelt there"
      : err == ENAMETOOLONG || err == ERANGE
          ? "The working directory lies deeper than a path can name (4096 bytes); run "
            "quorvelt from a directory nearer the root"
          : host_error_words(err);
  return path_note(".", why);
}

}  // namespace quorvelt
