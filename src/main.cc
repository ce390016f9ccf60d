// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "command_line.h"
#include "patch/procedure.h"
#include "platform/posix_platform.h"
#include "platform/posix_standard_handles.h"
#include "runtime/run.h"

int main(int argc, char** argv) {
  if (const int status = quorvelt::answer_command_line(argc, argv); status >= 0)
    return status;
  quorvelt::keep_standard_handles_open();
  static quorvelt::PosixPlatform platform;
  static quorvelt::Run run(platform);
  run.start_up(quorvelt::patch_procedure());
}
