// quorvelt in a browser's page: the page picks the image and asks for a run
// (page_api.h), which runs the patch procedure on the web machine and comes
// back when the run ends; a new pick is a new run on a new machine.
#include <memory>

#include "patch/procedure.h"
#include "platform/web/page_api.h"
#include "platform/web/web_machine.h"
#include "run/run.h"
#include "web/page_program.h"

namespace quorvelt::page_api {

void check_name() {
  const DosName name = dos_name_of(picked_name());
  name_checked(name.path, name.note);
}

int run() {
  WebDisk disk;
  disk.add_image(picked_bytes(), dos_name_of(picked_name()).path);
  int status = 0;
  try {
    const std::unique_ptr<Platform> machine = make_web_machine(page_host(), disk);
    Run run(*machine);
    run.start_up(patch_procedure());
  } catch (const WebRunEnded& end) {
    status = end.status;
  }
  run_ended(status, disk.image(), disk.image_written(), report_of(status));
  return status;
}

}  // namespace quorvelt::page_api
