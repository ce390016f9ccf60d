// Any text typed as a file name: canonicalize_path either refuses it with 64
// or 68, names a device, or gives a canonical path of at most 129
// characters: drive letter, colon, separator, capitals, no "." or ".."
// component left, no control byte.  Beside it, the typed components stand
// for the canonical path's last ones, each the typed form of its canonical
// component, and the current directory's components before them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_names.h"
#include "base/error.h"
#include "files/path_rules.h"
#include "fuzz_check.h"
#include "platform/sim/sim_machine.h"

namespace {

using quorvelt::CanonicalName;
using quorvelt::SimMachine;

SimMachine& machine() {
  static SimMachine* m = [] {
    auto* sim = new SimMachine;
    sim->current_directories[3] = "EMU";  // C:\EMU is current
    return sim;
  }();
  return *m;
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 3;
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

void check_typed(const CanonicalName& result) {
  const std::vector<std::string_view> parts = components(result.path);
  const std::vector<std::string>& typed = result.typed.components;
  // "EMU" is the current directory: one component, which ".." may leave.
  fail_if(result.typed.up > (result.typed.relative ? 1 : 0));
  const std::size_t before = result.typed.relative ? 1 - result.typed.up : 0;
  fail_if(typed.empty() || parts.size() != before + typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::string_view canonical = parts[before + i];
    if (typed[i].empty()) {
      fail_if(!canonical.empty());
      continue;
    }
    const std::optional<std::string> form = quorvelt::dos_form_of(typed[i]);
    fail_if(!form || *form != canonical);
  }
}

void check_path(std::string_view path) {
  fail_if(path.size() > quorvelt::kMaxCanonicalPath);
  fail_if(path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/'));
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    fail_if(c >= 'a' && c <= 'z');
    if (i > 0) fail_if(c < 0x20);
  }
  // No component "." or ".." is left.
  for (const std::string_view part : components(path)) fail_if(part == "." || part == "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;
  const std::string name(reinterpret_cast<const char*>(data), size);
  // One machine serves every input: what it logged for the last one goes,
  // or its log would grow until the fuzzer runs out of memory.
  machine().forget_calls();
  CanonicalName result;
  try {
    result = quorvelt::canonicalize_path(machine(), name);
  } catch (const quorvelt::RaisedError& error) {
    fail_if(error.value() != quorvelt::kErrBadFileName &&
            error.value() != quorvelt::kErrDeviceUnavailable);
    return 0;
  }
  if (result.device != 0) {
    // Only a text of at least five characters with a colon fifth names a
    // device.
    fail_if(name.size() < 5 || name[4] != ':');
    return 0;
  }
  check_path(result.path);
  check_typed(result);
  return 0;
}
