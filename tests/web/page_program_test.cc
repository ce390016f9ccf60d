// What the page's program tells the page beside the run: the DOS name of
// the picked file by the path rules, or why it has none; the report's text.
#include "web/page_program.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvelt {
namespace {

TEST(DosNameOf, ThePickedNameByTheDosRulesOrWhyItHasNone) {
  struct Case {
    std::string picked;  // UTF-8, as the browser names the file
    std::string path;    // on drive C:, code page 437; empty when refused
    std::string note;
  };
  std::string deep;
  for (int i = 0; i < 15; ++i) deep += "abcdefgh/";
  const Case cases[] = {
      {"u4c-brit.d64", "C:\\U4C-BRIT.D64", ""},
      {"Mine.D64", "C:\\MINE.D64", ""},
      // A ninth character begins the extension; a fourth one is dropped.
      {"longername", "C:\\LONGERNA.ME", ""},
      {"image.d64x", "C:\\IMAGE.D64", ""},
      {"\xc3\xbc.d64", "C:\\\x81.D64", ""},  // a letter of code page 437 stays as it is
      {"c:x.d64", "C:\\X.D64", ""},          // drive C: and its root, as typed
      {"longername.d64", "", "Not a DOS name (8 characters, a dot and 3 more at most)"},
      {"a.b.d64", "", "Not a DOS name (one dot at most)"},
      {".d64", "", "Not a DOS name (it may not begin with a dot)"},
      {"a;b.d64", "", "Not a DOS name (; may not stand in one)"},
      {"a\tb", "", "Not a DOS name (no control characters)"},
      {"u4c*.d64", "", "* and ? cannot name the image"},
      {"kybd:", "", "It names a DOS device, not a file"},
      {"\xe2\x82\xac.d64", "", "Not a DOS name (a character that DOS cannot show)"},
      {"..", "", ".. would rise above the root"},
      {"disk/u4c.d64", "", "Not a DOS name (\\, / and : may not stand in one)"},
      {"d:\\u4c.d64", "", "Not a DOS name (\\, / and : may not stand in one)"},
      // Another drive with a relative path has no current directory here.
      {"d:u4c.d64", "", "Not a DOS name (\\, / and : may not stand in one)"},
      {std::string(64, 'a') + ".d64", "",
       "Not a DOS name (8 characters, a dot and 3 more at most)"},
      {deep, "", "Not a DOS name (too long)"},  // 138 characters on C:
  };
  for (const Case& c : cases) {
    const DosName name = dos_name_of(c.picked);
    EXPECT_EQ(name.path, c.path) << c.picked;
    EXPECT_EQ(name.note, c.note) << c.picked;
  }
}

TEST(ReportOf, TheGermanTextOfTheReportThatEndedTheRun) {
  EXPECT_EQ(report_of(0), "");
  EXPECT_EQ(report_of(-1), "");  // ended at once, without a status
  EXPECT_EQ(report_of(53), "Datei nicht gefunden");
  EXPECT_EQ(report_of(62), "Eingabe nach Dateiende");
  EXPECT_EQ(report_of(130), "*Unterbrochen*");
  EXPECT_EQ(report_of(1), "DOS 2.10 oder h\xc3\xb6here Version erforderlich");
}

}  // namespace
}  // namespace quorvelt
