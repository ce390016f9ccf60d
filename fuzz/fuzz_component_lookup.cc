// One typed component looked up among the entries of a made-up directory.
// The input is the typed component and the entry names, each ended by a
// NUL byte; a first byte with its low bit set makes the directory one that
// may be entered but not read.  Whatever they are, the lookup finds no
// name that is not there, finds by each step only what that step allows,
// never lets the 8.3 cut reach an entry of another full name, and decides
// the same whatever the order of the listing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "fuzz_check.h"
#include "platform/posix/component_lookup.h"

namespace {

using quorvelt::ComponentMatch;
using quorvelt::MatchStep;

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(quorvelt::raise_letter(static_cast<std::uint8_t>(c)));
  return out;
}

bool equal_to_a_spelling(const std::string& name, const std::vector<std::string>& spellings,
                         bool ignoring_case) {
  for (const std::string& s : spellings) {
    if (name == s) return true;
    if (ignoring_case && raised(name) == raised(s)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 2048) return 0;
  const bool readable = (data[0] & 1) == 0;
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(static_cast<char>(data[i]));
    }
  }
  parts.push_back(part);
  const std::string typed = parts.front();
  // Only a component that the path rules let through reaches a lookup, with
  // its canonical form beside it.
  const std::optional<std::string> canonical = quorvelt::dos_form_of(typed);
  if (!canonical) return 0;
  std::vector<std::string> entries;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& e = parts[i];
    if (e.empty() || e == "." || e == ".." || e.find('/') != std::string::npos) continue;
    if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
  }

  quorvelt::ListedDirectory directory(entries, readable);
  const ComponentMatch match = quorvelt::match_component(typed, *canonical, directory);
  std::vector<std::string> reversed_entries(entries.rbegin(), entries.rend());
  quorvelt::ListedDirectory reversed(reversed_entries, readable);
  const ComponentMatch again = quorvelt::match_component(typed, *canonical, reversed);
  fail_if(again.step != match.step || again.names != match.names);

  fail_if(match.names.empty() != (match.step == MatchStep::kNone));
  fail_if(!std::is_sorted(match.names.begin(), match.names.end()));
  fail_if(std::adjacent_find(match.names.begin(), match.names.end()) != match.names.end());
  const std::vector<std::string> spellings = quorvelt::exact_spellings(typed);
  for (const std::string& name : match.names) {
    fail_if(std::find(entries.begin(), entries.end(), name) == entries.end());
    switch (match.step) {
      case MatchStep::kExact: fail_if(!equal_to_a_spelling(name, spellings, false)); break;
      case MatchStep::kCase:
        fail_if(!readable);
        fail_if(!equal_to_a_spelling(name, spellings, true));
        break;
      case MatchStep::kDosForm: {
        fail_if(!readable);
        fail_if(raised(typed) != *canonical);
        // The entry's own name is that DOS name whole: no longer name is
        // ever reached by its cut.
        const std::optional<std::string> cp437 = quorvelt::utf8_to_cp437(name);
        const std::string own = raised(cp437 ? *cp437 : name);
        fail_if(quorvelt::dos_form_of(own) != own);
        break;
      }
      case MatchStep::kNone: break;
    }
    // A name that the cut changed reaches nothing but its own full name.
    if (raised(typed) != *canonical) fail_if(!equal_to_a_spelling(name, spellings, true));
  }
  // A step that found nothing had nothing to find.
  if (match.step != MatchStep::kExact) {
    for (const std::string& e : entries) fail_if(equal_to_a_spelling(e, spellings, false));
  }
  if (readable && (match.step == MatchStep::kNone || match.step == MatchStep::kDosForm)) {
    for (const std::string& e : entries) fail_if(equal_to_a_spelling(e, spellings, true));
  }
  return 0;
}
