// What a note says of a file that a write left short, on every host: the
// host's own reason first, then what the file holds now.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/short_write.h"

namespace quorvelt {

// "REASON: 1 of the 3 bytes at offset 73215 went in and was put back; the
// file is as it was", and the like for each outcome.  reason: why the write
// fell short, in the host's words.
std::string short_write_words(const ShortWrite& cut, std::string_view reason);

// The reason where the host gave none (the write simply placed fewer bytes).
inline constexpr const char* kShortWithoutReason = "The disk took only part of the write";

// Why the last write to each open file placed fewer bytes than it was
// given, as a machine's file service saw it, for the note about the state
// that the file services then leave the file in.
class ShortReasons {
 public:
  // The write at handle fell short, for the reason why.
  void cut(std::uint16_t handle, std::string why) { reasons_[handle] = std::move(why); }
  // The handle is closed.
  void forget(std::uint16_t handle) { reasons_.erase(handle); }
  // The note's words for the write at handle, left as cut says: with the
  // reason kept, or kShortWithoutReason.
  std::string words(std::uint16_t handle, const ShortWrite& cut) const;

 private:
  std::map<std::uint16_t, std::string> reasons_;
};

}  // namespace quorvelt
