/*
 * Builds the values that tests compare results with: raised codes, image bytes, error reports and
 * the opening dialogue.
 */
#include "support/expected.h"

#include <cstdio>

#include "base/error.h"
#include "base/message_table.h"

namespace quorvelt::testing {

// Catches RaisedError alone; another exception passes through to the test.
int code_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const RaisedError& e) {
    return e.value();
  }
  return 0;
}

std::vector<std::uint8_t> sample_image(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  // Runs 03h, 0Ah, 11h and so on, repeating after 256 bytes; neighbours differ, so a write that is
  // off by one shows.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return data;
}

std::vector<std::uint8_t> patched(std::vector<std::uint8_t> image) {
  // kPatchPosition counts from 1, the vector from 0.
  const std::size_t offset = kPatchPosition - 1;
  if (image.size() < offset + kPatchBytes.size()) image.resize(offset + kPatchBytes.size(), 0);
  for (std::size_t i = 0; i < kPatchBytes.size(); ++i) image[offset + i] = kPatchBytes[i];
  return image;
}

std::string hex4(std::uint16_t value) {
  // Four digits and the terminating zero; 0x152 gives "0152".
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "%04X", value);
  return buffer;
}

std::string report_of(const std::string& text) { return text + " in Modul QUORVELT an Adresse "; }

std::string report_line(std::uint16_t code, CallSite site) {
  // code needs a message in the table, as the lookup's result is dereferenced directly.
  return "\r\n" + report_of(std::string(*lookup_message(message_id_of(code)))) +
         hex4(kLocationValue) + ":" + hex4(call_point_of(site)) + "\r\n";
}

std::string dialogue_head() {
  return "WARNING !! this CHNGES the file whose name you give now!!\r\n"
         "Make sure it IS a Ultima IV britannia disk .d64-image !!\r\n"
         "\r\n"
         "Path to disk image of U4 britannia disk\r\n" +
         kPathPrompt;
}

}  // namespace quorvelt::testing
