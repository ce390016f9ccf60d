// A write to a file that placed fewer bytes than it was given, and the
// state the file services left the file in after it: the bytes put back
// where they could be, or which of the new bytes still stand in the file.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvelt {

struct ShortWrite {
  enum class Outcome : std::uint8_t {
    // Nothing went in, or everything that did was put back: the file is as
    // it was before the write.
    kAsItWas,
    // The file could not be read beforehand (open for writing only), so
    // the old bytes under the write are lost: `left` stands at `offset`;
    // the rest of the file, its length too, is as it was.
    kBytesLeft,
    // Putting back failed: `left` may stand at `offset`, and the file may
    // be longer than old_length where the write went past it.
    kUnsure,
  };
  Outcome outcome = Outcome::kAsItWas;
  std::uint32_t offset = 0;        // where the write began
  std::uint32_t asked = 0;         // how many bytes it was given
  std::uint32_t written = 0;       // how many of them it placed
  std::uint32_t old_length = 0;    // the file's length before the write
  std::vector<std::uint8_t> left;  // the write's first bytes, as outcome says
};

}  // namespace quorvelt
