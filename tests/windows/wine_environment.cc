// Every run of quorvelt.exe under wine: without wine's debugging lines on
// standard error, and without its crash debugger (with it, a crashing
// program now and then exits 0).  WINEPREFIX comes from the caller.
#include <cstdlib>

namespace {

const bool kWineQuiet = [] {
  ::setenv("WINEDEBUG", "-all", 0);
  ::setenv("WINEDLLOVERRIDES", "winedbg.exe=d", 0);
  return true;
}();

}  // namespace
