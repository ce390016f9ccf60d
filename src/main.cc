// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "patch/procedure.h"
#include "platform/posix_platform.h"
#include "runtime/run.h"

int main() {
  static quorvelt::PosixPlatform platform;
  static quorvelt::Run run(platform);
  run.start_up(quorvelt::patch_procedure());
}
