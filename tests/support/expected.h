// What a run or a call should give, written once for every test: the code a
// call raises, the patched image and the lines of an error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patch/procedure.h"

namespace quorvelt::testing {

// The code that call raises; 0 when it raises none.
int code_of(const std::function<void()>& call);

// The image the procedure works on in most tests: 174848 bytes of a pattern.
std::vector<std::uint8_t> sample_image(std::size_t size = 174848);
// image with the three bytes of the patch in place (grown to hold them).
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> image);

// Four hexadecimal digits, as a report shows an address.
std::string hex4(std::uint16_t value);
// The report of code (the text of its message) by the call at site,
// with the line ends around it: "\r\nDatei nicht gefunden in Modul
// QUORVELT an Adresse 1F4A:0152\r\n".
std::string report_line(std::uint16_t code, CallSite site);
// The start of a report of text, up to the address.
std::string report_of(const std::string& text);

// The prompt of the path request, with its "? ".
inline const std::string kPathPrompt = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )? ";
// The key prompt's text, in code page 437.
inline const std::string kKeyPromptText =
    "Beliebige Taste zum Fortsetzen dr\x81"
    "cken";
// The stream output of a run up to the prompt's "? ".
std::string dialogue_head();

}  // namespace quorvelt::testing
