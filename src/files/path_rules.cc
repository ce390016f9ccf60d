#include "files/path_rules.h"

namespace quorvelt {

// A first form: the name goes to the host with its backslashes as slashes.
CanonicalName canonicalize_path(Platform& /*platform*/, std::string_view name) {
  CanonicalName result;
  result.path.assign(name);
  for (char& c : result.path)
    if (c == '\\') c = '/';
  const std::size_t last = result.path.find_last_of('/');
  const std::string_view tail =
      std::string_view(result.path).substr(last == std::string::npos ? 0 : last + 1);
  result.wildcard = tail.find_first_of("*?") != std::string_view::npos;
  return result;
}

}  // namespace quorvelt
