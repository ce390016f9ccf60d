#include "base/visible_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quorvelt {
namespace {

TEST(VisibleText, EscapesWhatCouldActOnTheTerminalOrHideTheName) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // clang-format off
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
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(visible_text(c.name), c.shown) << testing::PrintToString(c.name);
    EXPECT_EQ(shows_as_is(c.name), c.name == c.shown);
  }
}

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// Every range of characters that a terminal would show as nothing, or that
// would reorder what it shows, at both of its edges, with the characters
// just outside them, which show as they are: the C1 controls, the line and
// paragraph separators and the format characters of Unicode 15.1 (Cf).
TEST(VisibleText, WritesOutEveryInvisibleOrReorderingCharacterAndNoNeighbour) {
  struct Row {
    char32_t c;
    bool escaped;
  };
  const Row rows[] = {
      {0x7E, false},    {0x80, true},     {0x9B, true},     {0x9C, true},     {0x9F, true},
      {0xA0, false},    {0xAC, false},    {0xAD, true},     {0xAE, false},    {0x5FF, false},
      {0x600, true},    {0x605, true},    {0x606, false},   {0x61B, false},   {0x61C, true},
      {0x61D, false},   {0x6DC, false},   {0x6DD, true},    {0x6DE, false},   {0x70E, false},
      {0x70F, true},    {0x710, false},   {0x88F, false},   {0x890, true},    {0x891, true},
      {0x892, false},   {0x8E1, false},   {0x8E2, true},    {0x8E3, false},   {0x180D, false},
      {0x180E, true},   {0x180F, false},  {0x200A, false},  {0x200B, true},   {0x200C, true},
      {0x200D, true},   {0x200E, true},   {0x200F, true},   {0x2010, false},  {0x2027, false},
      {0x2028, true},   {0x2029, true},   {0x202A, true},   {0x202E, true},   {0x202F, false},
      {0x205F, false},  {0x2060, true},   {0x2064, true},   {0x2065, false},  {0x2066, true},
      {0x2069, true},   {0x206A, true},   {0x206F, true},   {0x2070, false},  {0xFEFE, false},
      {0xFEFF, true},   {0xFF00, false},  {0xFFF8, false},  {0xFFF9, true},   {0xFFFB, true},
      {0xFFFC, false},  {0x110BC, false}, {0x110BD, true},  {0x110BE, false}, {0x110CC, false},
      {0x110CD, true},  {0x110CE, false}, {0x1342F, false}, {0x13430, true},  {0x1343F, true},
      {0x13440, false}, {0x1BC9F, false}, {0x1BCA0, true},  {0x1BCA3, true},  {0x1BCA4, false},
      {0x1D172, false}, {0x1D173, true},  {0x1D17A, true},  {0x1D17B, false}, {0xE0000, false},
      {0xE0001, true},  {0xE0002, false}, {0xE001F, false}, {0xE0020, true},  {0xE007F, true},
      {0xE0080, false},
  };
  for (const Row& row : rows) {
    char hex[16];
    std::snprintf(hex, sizeof hex, row.c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                  static_cast<unsigned>(row.c));
    std::string name = "a";
    name.append(utf8_of(row.c)).append("b.d64");
    std::string shown = "a";
    shown.append(row.escaped ? std::string(hex) : utf8_of(row.c)).append("b.d64");
    EXPECT_EQ(visible_text(name), shown) << std::hex << "U+" << static_cast<unsigned>(row.c);
    EXPECT_EQ(shows_as_is(name), !row.escaped) << std::hex << "U+" << static_cast<unsigned>(row.c);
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
      {"M\xC3\xBCll \xE2\x95\x94\xC3\x9F", "M\x81ll \xC9\xE1"},  // ü ╔ ß
      {"\xE2\x82\xAC \xC4\x9B", "\\u20AC \\u011B"},              // € ě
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
