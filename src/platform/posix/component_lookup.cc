#include "platform/posix/component_lookup.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/dos_names.h"

namespace quorvelt {
namespace {

// "IMG." and "IMG" name the same entry.
std::string_view without_empty_extension(std::string_view name) {
  if (name.size() > 1 && name.back() == '.' && name != "..") name.remove_suffix(1);
  return name;
}

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(raise_letter(static_cast<std::uint8_t>(c)));
  return out;
}

bool equal_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && raised(a) == raised(b);
}

// The DOS name that a host name already is: its UTF-8 read as code page
// 437 (its own bytes where it is no UTF-8 or has no code page 437
// spelling), a to z raised, when that is a valid DOS name the rules take
// whole (at most 8 + 3, one dot, no refused character); none for a name
// the rules would have to cut or refuse.  An empty extension counts as none.
std::optional<std::string> dos_name_of_host_name(const std::string& name) {
  const std::optional<std::string> cp437 = utf8_to_cp437(name);
  const std::string raised_name = raised(cp437 ? *cp437 : name);
  const std::optional<std::string> form = dos_form_of(raised_name);
  if (!form || *form != raised_name) return std::nullopt;
  return std::string(without_empty_extension(*form));
}

void add_once(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

ComponentMatch found(MatchStep step, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return {step, std::move(names)};
}

}  // namespace

bool ListedDirectory::has(const std::string& name) {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::optional<std::vector<std::string>> ListedDirectory::names() {
  ++listings_;
  if (!readable_) return std::nullopt;
  return names_;
}

std::vector<std::string> exact_spellings(std::string_view typed) {
  std::vector<std::string> spellings;
  add_once(spellings, std::string(typed));
  add_once(spellings, cp437_to_utf8(typed));
  const std::size_t with_dot = spellings.size();
  for (std::size_t i = 0; i < with_dot; ++i)
    add_once(spellings, std::string(without_empty_extension(spellings[i])));
  return spellings;
}

std::string host_spelling(std::string_view typed) {
  return is_utf8(typed) ? std::string(typed) : cp437_to_utf8(typed);
}

ComponentMatch match_component(std::string_view typed, std::string_view canonical,
                               DirectoryView& directory) {
  const std::vector<std::string> spellings = exact_spellings(typed);
  std::vector<std::string> exact;
  for (const std::string& spelling : spellings)
    if (directory.has(spelling)) exact.push_back(spelling);
  if (!exact.empty()) return found(MatchStep::kExact, std::move(exact));

  const std::optional<std::vector<std::string>> names = directory.names();
  if (!names) return {};
  std::vector<std::string> by_case;
  for (const std::string& name : *names) {
    for (const std::string& spelling : spellings) {
      if (equal_but_case(name, spelling)) {
        by_case.push_back(name);
        break;
      }
    }
  }
  if (!by_case.empty()) return found(MatchStep::kCase, std::move(by_case));

  if (raised(typed) != canonical) return {};
  const std::string_view key = without_empty_extension(canonical);
  std::vector<std::string> by_form;
  for (const std::string& name : *names) {
    const std::optional<std::string> form = dos_name_of_host_name(name);
    if (form && *form == key) by_form.push_back(name);
  }
  if (!by_form.empty()) return found(MatchStep::kDosForm, std::move(by_form));
  return {};
}

}  // namespace quorvelt
