// UTF-8, read strictly, in one place: the shortest form of each character
// only (no overlong forms), no surrogates (U+D800 to U+DFFF) and nothing
// above U+10FFFF.  What a terminal sends, a host file name and a note's text
// are all read by these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvelt {

// Reads UTF-8 one byte at a time, for input that arrives in pieces.
class Utf8Reader {
 public:
  enum class Step : std::uint8_t {
    kCharacter,  // the byte ended a character (an ASCII byte is one): character()
    kMore,       // the byte began or continued a character; more must follow
    kInvalid,    // the byte can begin no character; it is used up
    kBroken,     // the byte cannot continue the character begun, which is no
                 // UTF-8 then; the byte itself was not taken: feed it again
  };

  Step feed(std::uint8_t byte);
  char32_t character() const { return code_point_; }
  // A character has begun and waits for more bytes.
  bool pending() const { return left_ > 0; }
  void reset() { left_ = 0; }

 private:
  char32_t code_point_ = 0;
  int left_ = 0;
  std::uint8_t low_ = 0x80;  // bounds of the next continuation byte
  std::uint8_t high_ = 0xBF;
};

// The character that starts at text[at], with at moved behind it; none, and
// at unchanged, where no well-formed character starts there.
std::optional<char32_t> read_utf8(std::string_view text, std::size_t& at);
// Whether text is well-formed UTF-8, by the rules above.
bool is_utf8(std::string_view text);
// UTF-8 of c appended to out.
void append_utf8(std::string& out, char32_t c);

}  // namespace quorvelt
