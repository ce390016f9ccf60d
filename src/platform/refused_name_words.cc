#include "platform/refused_name_words.h"

namespace quorvelt {
namespace {

// What the run time's device that name begins with is, and why it is no
// image: every one but PIPE: stands for a device of the PC.
std::string device_words(std::string_view name) {
  std::string device;
  for (const char c : name.substr(0, 4))
    device.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  const char* what = nullptr;
  if (device == "KYBD") {
    what = "the keyboard";
  } else if (device == "SCRN") {
    what = "the screen";
  } else if (device == "CONS") {
    what = "the console's output";
  } else if (device.starts_with("COM")) {
    what = "a serial port";
  } else if (device.starts_with("LPT")) {
    what = "a printer port";
  }
  if (what == nullptr)
    return "A device name of DOS with no device behind it here, not a file; type the "
           "path of the image";
  return std::string("A device of DOS (") + what +
         "), not a file: no device can be patched; type the path of the image";
}

}  // namespace

std::string broken_rule_of(std::string_view name, NameRefusal why) {
  using Rule = NameRefusal::Rule;
  switch (why.rule) {
    case Rule::kLongName: return "Not a DOS name (8 characters, a dot and 3 more at most)";
    case Rule::kSecondDot: return "Not a DOS name (one dot at most)";
    case Rule::kLeadingDot: return "Not a DOS name (it may not begin with a dot)";
    case Rule::kCharacter: {
      const char c = why.at < name.size() ? name[why.at] : '\0';
      if (static_cast<unsigned char>(c) < 0x20) return "Not a DOS name (no control characters)";
      return "Not a DOS name (" + std::string(1, c) + " may not stand in one)";
    }
    case Rule::kWildcard: return "* and ? cannot name the image";
    case Rule::kAboveRoot: return ".. would rise above the root";
    case Rule::kTooLong: break;
    case Rule::kDevice: return device_words(name);
  }
  return {};
}

}  // namespace quorvelt
