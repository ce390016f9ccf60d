#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvelt {
namespace {

// Each form at the edges of the rules: the shortest and longest of every
// length, the overlong forms, the surrogates, the end of Unicode.
TEST(Utf8, ReadsOnlyTheShortestFormOfAUnicodeCharacter) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> character;  // none: not UTF-8
  };
  const std::vector<Case> cases = {
      {"A", U'A'},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xC0\x80", std::nullopt},  // overlong NUL
      {"\xC1\xBF", std::nullopt},  // overlong DEL
      {"\xE0\xA0\x80", 0x800},
      {"\xE0\x9F\xBF", std::nullopt},  // overlong
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
      {"\xED\xBF\xBF", std::nullopt},  // a surrogate
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xFF", std::nullopt},
      {"\x80", std::nullopt},          // a continuation byte alone
      {"\xE2\x82", std::nullopt},      // cut off
      {"\xE2\x28\xA1", std::nullopt},  // broken by an ASCII byte
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    const std::optional<char32_t> got = read_utf8(c.bytes, at);
    EXPECT_EQ(got, c.character) << testing::PrintToString(c.bytes);
    EXPECT_EQ(at, c.character ? c.bytes.size() : 0) << testing::PrintToString(c.bytes);
    EXPECT_EQ(is_utf8(c.bytes), c.character.has_value());
    if (c.character) {
      std::string again;
      append_utf8(again, *c.character);
      EXPECT_EQ(again, c.bytes);
    }
  }
}

// A byte that breaks a character is not used up: it may begin the next.
TEST(Utf8, ReaderGivesBackTheByteThatBrokeACharacter) {
  Utf8Reader reader;
  EXPECT_EQ(reader.feed(0xC3), Utf8Reader::Step::kMore);
  EXPECT_TRUE(reader.pending());
  EXPECT_EQ(reader.feed('a'), Utf8Reader::Step::kBroken);
  EXPECT_FALSE(reader.pending());
  EXPECT_EQ(reader.feed('a'), Utf8Reader::Step::kCharacter);
  EXPECT_EQ(reader.character(), U'a');
  EXPECT_EQ(reader.feed(0xBC), Utf8Reader::Step::kInvalid);
  EXPECT_EQ(reader.feed(0xC3), Utf8Reader::Step::kMore);
  EXPECT_EQ(reader.feed(0xBC), Utf8Reader::Step::kCharacter);
  EXPECT_EQ(reader.character(), U'\u00FC');
}

}  // namespace
}  // namespace quorvelt
