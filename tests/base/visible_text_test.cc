#include "base/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvelt {
namespace {

TEST(VisibleText, EscapesWhatCouldActOnTheTerminalOrHideTheName) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"u4c-brit.d64", "u4c-brit.d64"},
      {"M\xC3\xBCll \xE2\x95\x94.d64", "M\xC3\xBCll \xE2\x95\x94.d64"},  // ü, ╔ as they are
      {"a\xC0\x80" "b", "a\\xC0\\x80b"},         // an overlong NUL
      {"a\xC3" "b", "a\\xC3b"},                  // a cut character
      {"\x1B[2Jx", "\\x1B[2Jx"},                 // a control sequence
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"del\x7F", "del\\x7F"},
      {"c1\xC2\x9B" "2J", "c1\\u009B2J"},        // C1 CSI, well-formed
      {"evil\xE2\x80\xAEgpj.d64", "evil\\u202Egpj.d64"},  // right-to-left override
      {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9",
       "\\u061C\\u200E\\u200F\\u2066\\u2069"},
      {"back\\slash", "back\\\\slash"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},       // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible_text(c.name), c.shown) << testing::PrintToString(c.name);
    EXPECT_EQ(shows_as_is(c.name), c.name == c.shown);
  }
}

// What a note becomes on a redirected stream of the Windows program: the
// bytes a DOS text file would hold, every character either its code page
// 437 byte or written out.
TEST(Cp437TextOfUtf8, KeepsWhatCodePage437HasAndWritesOutTheRest) {
  struct Case {
    std::string utf8;
    std::string dos;
  };
  const std::vector<Case> cases = {
      {"quorvelt: C:\\x.d64: gone\n", "quorvelt: C:\\x.d64: gone\r\n"},
      {"M\xC3\xBCll \xE2\x95\x94\xC3\x9F", "M\x81ll \xC9\xE1"},      // ü ╔ ß
      {"\xE2\x82\xAC \xC4\x9B", "\\u20AC \\u011B"},                  // € ě
      {"\xE2\x98\xBA\xE2\x99\xA5", "\\u263A\\u2665"},  // glyphs of 01h and 03h: no controls
      {"\xF0\x9F\x98\x80", "\\U0001F600"},
      {"\xC3", "\\xC3"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_text_of_utf8(c.utf8), c.dos) << testing::PrintToString(c.utf8);
}

}  // namespace
}  // namespace quorvelt
