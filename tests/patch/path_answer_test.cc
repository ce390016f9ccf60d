// Which form of a path named before the dialogue begins its answer: a table
// of paths as Windows gives them, long and short.
#include "patch/path_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvelt {
namespace {

using Unfit = PathAnswer::Unfit;

TEST(PathAnswer, LongFormWhereItKeepsTheRulesElseTheShortOne) {
  const std::string deep = "C:\\" + std::string(200, 'a') + "\\" + std::string(60, 'b');
  std::string tall = "C:";
  for (int i = 0; i < 15; ++i) tall += "\\abcdefgh";
  struct Case {
    std::optional<std::string> long_form;
    std::optional<std::string> short_form;
    std::string answer;
    Unfit unfit;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"C:\\Games\\u4c-brit.d64",            "C:\\GAMES\\U4C-BRIT.D64", "C:\\Games\\u4c-brit.d64", Unfit::kNone},
      // Cut to 8.3 by the rules, which Windows opens as it is named.
      {"C:\\Ultima Four\\u4c-brit.d64",      "C:\\ULTIMA~1\\U4C-BRIT.D64", "C:\\Ultima Four\\u4c-brit.d64", Unfit::kNone},
      {"C:\\Games\\ultima-four-britannia.d64", "C:\\Games\\ULTIMA~1.D64", "C:\\Games\\ULTIMA~1.D64", Unfit::kNone},
      // A comma is none of a DOS name's characters.
      {"C:\\Games\\a,b.d64",                 "C:\\Games\\AB~1.D64",     "C:\\Games\\AB~1.D64",    Unfit::kNone},
      {"C:\\Games\\a,b.d64",                 std::nullopt,              "",                        Unfit::kRules},
      {"C:\\Games\\a+b.d64",                 "C:\\Games\\a+b.d64",      "",                        Unfit::kRules},
      // A blank at its end, which the line input would cut: in quotes.
      {"C:\\Games\\u4c.d64 ",                std::nullopt,              "\"C:\\Games\\u4c.d64 \"", Unfit::kNone},
      // Past the 255 bytes of the line, though the rules cut it short.
      {deep,                                 std::nullopt,              "",                        Unfit::kLine},
      {deep,                                 "C:\\AAAAAA~1\\BBBBBB~1", "C:\\AAAAAA~1\\BBBBBB~1",     Unfit::kNone},
      // A long name without a dot is cut, so it keeps the rules...
      {"C:\\" + std::string(130, 'x'),       std::nullopt,              "C:\\" + std::string(130, 'x'), Unfit::kNone},
      // ...but not a path over the 129 bytes of a DOS path, cut or not.
      {tall,                                 std::nullopt,              "",                        Unfit::kRules},
      {std::nullopt,                         "C:\\GAMES\\U4C~1.D64",    "C:\\GAMES\\U4C~1.D64",    Unfit::kNone},
      {std::nullopt,                         std::nullopt,              "",                        Unfit::kCharacters},
      // A wildcard names no file of its own.
      {"C:\\Games\\u4c?.d64",                std::nullopt,              "",                        Unfit::kRules},
  };
  // clang-format on
  for (const Case& c : cases) {
    const PathAnswer got = answer_for_path(NamedPath{c.long_form, c.short_form});
    const std::string shown = c.long_form.value_or("-") + " | " + c.short_form.value_or("-");
    EXPECT_EQ(got.answer, c.answer) << shown;
    EXPECT_EQ(got.unfit, c.unfit) << shown;
  }
}

}  // namespace
}  // namespace quorvelt
