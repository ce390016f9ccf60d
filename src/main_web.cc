// quorvelt in a browser's page: the page picks the image and calls
// quorvelt_run, which runs the patch procedure on the web machine and comes
// back when the run ends; a new pick is a new run on a new machine.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/error.h"
#include "base/message_table.h"
#include "files/path_rules.h"
#include "patch/procedure.h"
#include "platform/refused_name_words.h"
#include "platform/web/web_machine.h"
#include "run/run.h"

namespace {

using quorvelt::WebDisk;

// What the page hands over and gets back (page/machine.js).
EM_JS(int, page_name_size, (), {
  return lengthBytesUTF8(Module.quorveltPage.pickedName) + 1;
});
EM_JS(void, page_copy_name, (char* buffer, int size), {
  stringToUTF8(Module.quorveltPage.pickedName, buffer, size);
});
EM_JS(int, page_image_size, (), { return Module.quorveltPage.pickedBytes.length; });
EM_JS(void, page_copy_image, (std::uint8_t* buffer), {
  HEAPU8.set(Module.quorveltPage.pickedBytes, buffer);
});
EM_JS(void, page_name_checked, (const char* dos_name, const char* note), {
  Module.quorveltPage.nameChecked(UTF8ToString(dos_name), UTF8ToString(note));
});
EM_JS(void, page_run_ended, (int status, const std::uint8_t* image, int size, int written,
                             const char* report), {
  Module.quorveltPage.runEnded(status, HEAPU8.slice(image, image + size), written != 0,
                               UTF8ToString(report));
});

std::string picked_name() {
  std::string name(static_cast<std::size_t>(page_name_size()), '\0');
  page_copy_name(name.data(), static_cast<int>(name.size()));
  name.resize(name.size() - 1);
  return name;
}

// The picked file's name on drive C:, where the DOS rules let it through;
// else the reason in a few words.
struct DosName {
  std::string path;  // canonical, in the root of C:; empty when refused
  std::string note;
};

// The page's machine, with a note sink that keeps the rule that a refused
// name broke.
class NameCheck final : public quorvelt::Platform, private quorvelt::NoteSink {
 public:
  explicit NameCheck(quorvelt::Platform& machine) : machine_(machine) {}

  quorvelt::ProcessService& process() override { return machine_.process(); }
  quorvelt::FileService& files() override { return machine_.files(); }
  quorvelt::ConsoleService& console() override { return machine_.console(); }
  quorvelt::NoteSink& notes() override { return *this; }

  // The rule that the last refused name broke, in a few words; empty for none.
  const std::string& broken_rule() const { return broken_rule_; }

 private:
  void name_refused(std::string_view name, quorvelt::NameRefusal why) override {
    broken_rule_ = quorvelt::broken_rule_of(name, why);
  }

  quorvelt::Platform& machine_;
  std::string broken_rule_;
};

DosName dos_name_of(const std::string& name) {
  const auto bytes = quorvelt::utf8_to_cp437(name);
  if (!bytes) return {"", "Not a DOS name (a character that DOS cannot show)"};
  WebDisk disk;
  const std::unique_ptr<quorvelt::Platform> page = quorvelt::make_web_machine(quorvelt::page_host(), disk);
  NameCheck machine(*page);
  try {
    const quorvelt::CanonicalName canonical = quorvelt::canonicalize_path(machine, *bytes);
    if (canonical.device != 0) return {"", "It names a DOS device, not a file"};
    if (canonical.wildcard) return {"", "* and ? cannot name the image"};
    if (!quorvelt::in_root_of_c(canonical.path))
      return {"", "Not a DOS name (\\, / and : may not stand in one)"};
    return {canonical.path, ""};
  } catch (const quorvelt::RaisedError&) {
    return {"", machine.broken_rule().empty() ? "Not a DOS name (too long)" : machine.broken_rule()};
  }
}

// The German text of the report that ended a run with status.
std::string report_of(int status) {
  if (status <= 0) return "";
  const std::uint16_t reason = status == 130 ? quorvelt::kEndBreak
                               : status == 1 ? quorvelt::kEndStartUpFailure
                                             : static_cast<std::uint16_t>(status);
  const auto text = quorvelt::lookup_message(quorvelt::message_id_of(reason));
  return text ? quorvelt::cp437_to_utf8(*text) : "";
}

}  // namespace

extern "C" {

// Tells the page under which DOS name the picked file is on drive C:, or
// why it is there as U4C-BRIT.D64 only.
EMSCRIPTEN_KEEPALIVE void quorvelt_check_name() {
  const DosName name = dos_name_of(picked_name());
  page_name_checked(name.path.c_str(), name.note.c_str());
}

// One run on the picked image; its end (the status, the image as it is
// then, and the report's text) goes to the page before it returns.
EMSCRIPTEN_KEEPALIVE int quorvelt_run() {
  WebDisk disk;
  {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(page_image_size()));
    page_copy_image(image.data());
    disk.add_image(std::move(image), dos_name_of(picked_name()).path);
  }
  int status = 0;
  try {
    const std::unique_ptr<quorvelt::Platform> machine =
        quorvelt::make_web_machine(quorvelt::page_host(), disk);
    quorvelt::Run run(*machine);
    run.start_up(quorvelt::patch_procedure());
  } catch (const quorvelt::WebRunEnded& end) {
    status = end.status;
  }
  page_run_ended(status, disk.image().data(), static_cast<int>(disk.image().size()),
                 disk.image_written() ? 1 : 0, report_of(status).c_str());
  return status;
}

}  // extern "C"
