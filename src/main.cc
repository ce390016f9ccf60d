// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "command_line.h"
#include "patch/procedure.h"
#include "run/run.h"
#ifdef _WIN32
#include "platform/windows/windows_machine.h"
#else
#include "platform/posix/posix_machine.h"
#endif

namespace {

// The machine of the system the program is built for.
std::unique_ptr<quorvelt::Platform> make_machine() {
#ifdef _WIN32
  return quorvelt::make_windows_machine();
#else
  return quorvelt::make_posix_machine();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = quorvelt::answer_command_line(argc, argv); status >= 0) return status;
  const std::unique_ptr<quorvelt::Platform> platform = make_machine();
  quorvelt::Run run(*platform);
  run.start_up(quorvelt::patch_procedure());
}
