// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "patch/procedure.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_standard_handles.h"
#include "run/run.h"

int main() {
  quorvelt::keep_standard_handles_open();
  static quorvelt::PosixPlatform platform;
  static quorvelt::Run run(platform);
  run.start_up(quorvelt::patch_procedure());
}
