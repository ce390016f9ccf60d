#include "web/page_program.h"

#include <memory>

#include "base/cp437.h"
#include "base/error.h"
#include "base/message_table.h"
#include "files/path_rules.h"
#include "platform/refused_name_words.h"
#include "platform/web/web_machine.h"

namespace quorvelt {
namespace {

// The page's machine for a name's check, which shows nothing and reads no
// keys.
class NoPage final : public WebHost {
 public:
  void show(const WebScreen&) override {}
  void beep() override {}
  bool key_waiting() override { return false; }
  std::uint32_t wait_key() override { return 0; }
  void flush_keys() override {}
};

// The page's machine, with a note sink that keeps the rule that a refused
// name broke.
class NameCheck final : public Platform, private NoteSink {
 public:
  explicit NameCheck(Platform& machine) : machine_(machine) {}

  ProcessService& process() override { return machine_.process(); }
  FileService& files() override { return machine_.files(); }
  ConsoleService& console() override { return machine_.console(); }
  NoteSink& notes() override { return *this; }

  // The rule that the last refused name broke, in a few words; empty for
  // none.
  const std::string& broken_rule() const { return broken_rule_; }

 private:
  void name_refused(std::string_view name, NameRefusal why) override {
    broken_rule_ = broken_rule_of(name, why);
  }

  Platform& machine_;
  std::string broken_rule_;
};

constexpr const char* kNoSeparators = "Not a DOS name (\\, / and : may not stand in one)";

}  // namespace

DosName dos_name_of(std::string_view name) {
  const std::optional<std::string> bytes = utf8_to_cp437(name);
  if (!bytes) return {"", "Not a DOS name (a character that DOS cannot show)"};
  NoPage page;
  WebDisk disk;
  const std::unique_ptr<Platform> web = make_web_machine(page, disk);
  NameCheck machine(*web);
  try {
    const CanonicalName canonical = canonicalize_path(machine, *bytes);
    if (canonical.device != 0) return {"", "It names a DOS device, not a file"};
    if (canonical.wildcard) return {"", "* and ? cannot name the image"};
    if (!in_root_of_c(canonical.path)) return {"", kNoSeparators};
    return {canonical.path, ""};
  } catch (const RaisedError& error) {
    // A drive other than C: ("d:x.d64") has no current directory here.
    if (error.value() == kErrDeviceUnavailable) return {"", kNoSeparators};
    if (machine.broken_rule().empty()) return {"", "Not a DOS name (too long)"};
    return {"", machine.broken_rule()};
  }
}

std::string report_of(int status) {
  if (status <= 0) return "";
  const std::uint16_t reason = status == 130 ? kEndBreak
                               : status == 1 ? kEndStartUpFailure
                                             : static_cast<std::uint16_t>(status);
  const auto text = lookup_message(message_id_of(reason));
  return text ? cp437_to_utf8(*text) : "";
}

}  // namespace quorvelt
