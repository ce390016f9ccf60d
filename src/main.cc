// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include "patch/procedure.h"
#include "platform/posix/posix_machine.h"
#include "run/run.h"

int main() {
  const std::unique_ptr<quorvelt::Platform> platform = quorvelt::make_posix_machine();
  quorvelt::Run run(*platform);
  run.start_up(quorvelt::patch_procedure());
}
