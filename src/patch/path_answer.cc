#include "patch/path_answer.h"

#include "base/dos_names.h"
#include "console/line_buffer.h"
#include "console/line_input.h"
#include "files/path_rules.h"

namespace quorvelt {
namespace {

// The text of a line that the line input turns into path itself, if one
// fits the line: the path as it is, or in double quotes.
std::optional<std::string> line_of(const std::string& path) {
  for (const std::string& line : {path, "\"" + path + "\""}) {
    if (line.size() > kMaxInputLine) return std::nullopt;
    const ParsedItem item = parse_text_item(line, 0);
    if (item.at_end && item.value == path) return line;
  }
  return std::nullopt;
}

// A path from the root of its drive: "C:\\...".
bool from_a_root(const std::string& form) {
  return form.size() >= 3 && form[1] == ':' && is_separator(static_cast<std::uint8_t>(form[2]));
}

}  // namespace

PathAnswer answer_for_path(const NamedPath& path) {
  PathAnswer result;
  std::optional<NameRefusal> first_broken;
  std::string refused;
  bool kept = false;  // some form keeps the rules
  for (const std::optional<std::string>* form : {&path.long_form, &path.short_form}) {
    if (!*form || !from_a_root(**form)) continue;
    if (const std::optional<NameRefusal> broken = broken_path_rule(**form)) {
      if (!first_broken) {
        first_broken = broken;
        refused = **form;
      }
      continue;
    }
    kept = true;
    if (const std::optional<std::string> line = line_of(**form)) {
      result.answer = *line;
      return result;
    }
  }
  if (kept) {
    result.unfit = PathAnswer::Unfit::kLine;
  } else if (first_broken) {
    result.unfit = PathAnswer::Unfit::kRules;
    result.refused = refused;
    result.rule = *first_broken;
  } else {
    result.unfit = PathAnswer::Unfit::kCharacters;
  }
  return result;
}

}  // namespace quorvelt
