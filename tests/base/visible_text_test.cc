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

}  // namespace
}  // namespace quorvelt
