// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "command_line.h"
#include "patch/procedure.h"
#include "platform/posix/posix_machine.h"
#include "run/run.h"

int main(int argc, char** argv) {
  if (const int status = quorvelt::answer_command_line(argc, argv); status >= 0)
    return status;
  const std::unique_ptr<quorvelt::Platform> platform = quorvelt::make_posix_machine();
  quorvelt::Run run(*platform);
  run.start_up(quorvelt::patch_procedure());
}
