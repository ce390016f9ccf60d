// The terminal key decoder fed any bytes.  It must not crash, and once the
// short wait has passed nothing may be left pending.  In the second mode
// the input is a run of plain bytes and whole escape sequences (CSI and
// SS3): no byte of an escape sequence may come out as a plain character,
// and after its final byte nothing is pending.  Either mode may await the
// terminal's answers to the run's questions, as a run does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/posix/terminal/key_decoder.h"

namespace {

using quorvelt::Key;
using quorvelt::KeyDecoder;
using quorvelt::KeyEvent;

// Takes every key the decoder has; gives how many were plain characters
// whose byte is one of sequence (the bytes of an escape sequence that is
// being fed: none of them may come out as a character of its own).
int drain(KeyDecoder& decoder, int& keys, std::string_view sequence = {}) {
  int leaked = 0;
  while (decoder.has_key()) {
    const KeyEvent key = decoder.next();
    ++keys;
    if (key.key == Key::kCharacter &&
        sequence.find(static_cast<char>(key.character)) != std::string_view::npos)
      ++leaked;
  }
  return leaked;
}

// Answers hold the numbers as the decoder caps them, in the order asked.
void check_answers(KeyDecoder& decoder, std::uint32_t& next) {
  while (decoder.has_answer()) {
    const quorvelt::Answer answer = decoder.next_answer();
    fail_if(answer.number < next);
    next = answer.number + 1;
    fail_if(answer.cursor.row > 10000 || answer.cursor.column > 10000);
    fail_if(answer.kind > 10000 || answer.version > 10000 || answer.style > 6);
    fail_if(answer.name.size() > 64);
  }
}

void raw_bytes(KeyDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  int keys = 0;
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // A byte 0xFF after a 0xFF stands for the short wait running out.
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      decoder.timeout();
      fail_if(decoder.pending());
      ++i;
    } else {
      decoder.feed(data[i]);
    }
    drain(decoder, keys);
    check_answers(decoder, next);
  }
  decoder.timeout();
  drain(decoder, keys);
  fail_if(decoder.pending());
  check_answers(decoder, next);
}

void sequences(KeyDecoder& decoder, const std::uint8_t* data, std::size_t size) {
  int keys = 0;
  std::uint32_t next = 0;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t op = data[i++];
    if ((op & 3) != 0) {
      // A plain printable ASCII byte: one key at once, never pending.
      const auto c = static_cast<std::uint8_t>(0x20 + op % 0x5F);
      decoder.feed(c);
      fail_if(decoder.pending());
      drain(decoder, keys);
      continue;
    }
    // A whole escape sequence: ESC, '[' or 'O', parameter bytes, a final.
    // The keypad's SS3 forms stand for characters ("ESC O q" is 1), which
    // is why only a character that is a byte of the sequence is a leak.
    const bool ss3 = (op & 4) != 0;
    const std::size_t params = ss3 ? 0 : (op >> 3) % 6;
    std::string sequence = ss3 ? "\x1bO" : "\x1b[";
    for (std::size_t k = 0; k < params && i < size; ++k)
      sequence.push_back(static_cast<char>(0x30 + data[i++] % 0x10));
    auto final_byte = static_cast<std::uint8_t>(0x40 + (i < size ? data[i++] : 1) % 0x3F);
    // '[' would open the Linux console's function keys, 'M' a mouse report.
    if (final_byte == '[' || final_byte == 'M') final_byte = '~';
    sequence.push_back(static_cast<char>(final_byte));
    int leaked = 0;
    for (const char b : sequence) {
      decoder.feed(static_cast<std::uint8_t>(b));
      leaked += drain(decoder, keys, sequence);
    }
    fail_if(leaked != 0);
    fail_if(decoder.pending());
    check_answers(decoder, next);
  }
  decoder.timeout();
  drain(decoder, keys);
  fail_if(decoder.pending());
  check_answers(decoder, next);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  KeyDecoder decoder((data[0] & 1) ? 0x7F : 0x08);
  // Bits 2 to 5: the questions awaited, in the order a run asks them.
  if (data[0] & 0x08) decoder.ask(quorvelt::Question::kStyle);
  if (data[0] & 0x10) decoder.ask(quorvelt::Question::kName);
  if (data[0] & 0x20) decoder.ask(quorvelt::Question::kVersion);
  if (data[0] & 0x04) decoder.ask(quorvelt::Question::kCursor);
  decoder.putty_arrows((data[0] & 0x40) != 0, (data[0] & 0x80) != 0);
  if (data[0] & 2) {
    sequences(decoder, data + 1, size - 1);
  } else {
    raw_bytes(decoder, data + 1, size - 1);
  }
  return 0;
}
