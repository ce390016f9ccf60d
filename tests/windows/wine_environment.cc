// Every run of quorvelt.exe under wine: without wine's debugging lines on
// standard error, and without its crash debugger (with it, a crashing
// program now and then exits 0).  The wine prefix is WINEPREFIX where the
// caller set it, else the build folder's own: never the user's ~/.wine.
#include "windows/wine_environment.h"

#include <cstdlib>

namespace quorvelt::testing {
namespace {

const bool kWineQuiet = [] {
  ::setenv("WINEDEBUG", "-all", 0);
  ::setenv("WINEDLLOVERRIDES", "winedbg.exe=d", 0);
  ::setenv("WINEPREFIX", QUORVELT_WINE_PREFIX, 0);
  return true;
}();

}  // namespace

std::string windows_path(const std::filesystem::path& dir) {
  std::string path = "Z:" + dir.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string windows_helper(const std::string& name) {
  const std::filesystem::path helper = std::filesystem::path(QUORVELT_WINDOWS_HELPERS) / name;
  return std::filesystem::exists(helper) ? helper.string() : "";
}

}  // namespace quorvelt::testing
