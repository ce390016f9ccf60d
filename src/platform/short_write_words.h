// What a note says of a file that a write left short, on every host: the
// host's own reason first, then what the file holds now.
#pragma once

#include <string>
#include <string_view>

#include "platform/short_write.h"

namespace quorvelt {

// "REASON: 1 of the 3 bytes at offset 73215 went in and was put back; the
// file is as it was", and the like for each outcome.  reason: why the write
// fell short, in the host's words.
std::string short_write_words(const ShortWrite& cut, std::string_view reason);

// The reason where the host gave none (the write simply placed fewer bytes).
inline constexpr const char* kShortWithoutReason = "The disk took only part of the write";

}  // namespace quorvelt
