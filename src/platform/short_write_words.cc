/*
 * Puts a ShortWrite into one sentence for a note: the reason, how many of the bytes went in, and
 * what the file holds now. short_write_words builds the text from left to right, choosing by
 * written and then by outcome, while offsets and hex_bytes word the bytes of left.
 * ShortReasons::words looks up the reason by handle and passes it on.
 */
#include "platform/short_write_words.h"

#include <string>

namespace quorvelt {
namespace {

// Two digits a byte, blanks between: 0x0A and 0xFF give "0A FF".
std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

// "offset 73215" for one byte, "offsets 73215 to 73216" for more.
std::string offsets(std::uint32_t first, std::size_t count) {
  if (count == 1) return "offset " + std::to_string(first);
  return "offsets " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

}  // namespace

std::string short_write_words(const ShortWrite& cut, std::string_view reason) {
  std::string text(reason);
  text += ": ";
  const std::string of_all = " of the " + std::to_string(cut.asked) +
                             (cut.asked == 1 ? " byte" : " bytes") + " at offset " +
                             std::to_string(cut.offset);
  // Answered before outcome is looked at, so the cases below have at least one byte placed.
  if (cut.written == 0) return text + "none" + of_all + " went in; the file is as it was";
  const bool one = cut.written == 1;
  text += std::to_string(cut.written) + of_all + " went in";
  switch (cut.outcome) {
    case ShortWrite::Outcome::kAsItWas:
      return text + (one ? " and was put back" : " and were put back") + "; the file is as it was";
    case ShortWrite::Outcome::kBytesLeft:
      return text + ", and the file, open for writing only, could not be read to put " +
             (cut.left.size() == 1 ? "the old byte" : "the old bytes") +
             " back: " + offsets(cut.offset, cut.left.size()) +
             (cut.left.size() == 1 ? " holds " : " hold ") + hex_bytes(cut.left) +
             " now; the rest of the file is as it was";
    case ShortWrite::Outcome::kUnsure: {
      text += ", and putting " + std::string(one ? "it" : "them") +
              " back failed: " + offsets(cut.offset, cut.left.size()) + " may hold " +
              hex_bytes(cut.left) + " now";
      // Added in 64 bits, since the sum may pass 32: offset 98 and written 4 against an old length
      // of 100 give 102, so the clause is added.
      if (std::uint64_t{cut.offset} + cut.written > cut.old_length)
        text += ", and the file may be longer than its " + std::to_string(cut.old_length) +
                " bytes before";
      return text;
    }
  }
  return text;
}

std::string ShortReasons::words(std::uint16_t handle, const ShortWrite& cut) const {
  // find, unlike [], adds no entry for an unknown handle.
  const auto it = reasons_.find(handle);
  return short_write_words(cut, it != reasons_.end() ? it->second : kShortWithoutReason);
}

}  // namespace quorvelt
