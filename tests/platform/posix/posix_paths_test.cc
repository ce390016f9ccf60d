#include "platform/posix/posix_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/binary_run.h"

namespace quorvelt {
namespace {

TEST(MatchEntry, SameBytesThenCaseThenCanonicalForm) {
  struct Case {
    std::string component;
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {"U4C-BRIT.D64", {"u4c-brit.d64x", "U4C-Brit.D64"}, "U4C-Brit.D64"},
      {"ABC", {"abc", "ABC", "Abc"}, "ABC"},
      {"ABC", {"abc", "aBc", "Abc"}, "Abc"},  // byte order: 'A' before 'a'
      {"EMULATIO.N", {"Emulation", "emulatio.n"}, "emulatio.n"},
      {"EMULATIO.N", {"emulation"}, "emulation"},
      {"VERYLONG.FIL", {"verylongfilename", "VeryLongFile", "verylong.fi"},
       "VeryLongFile"},
      {"IMG", {"img."}, "img."},
      {"IMG.", {"img"}, "img"},
      {"M\x81LL", {"M\xc3\xbcll"}, "M\xc3\xbcll"},  // "Müll"
      {"\x9a" "BERLANG.ERN", {"\xc3\x9c" "berlangername"},
       "\xc3\x9c" "berlangername"},  // "Überlangername"
      {"ULTIMA4-.BRI", {"ultima4-britannia.d64"}, ""},  // no 8.3 form
      {"HIDDEN", {".hidden"}, ""},
      {"A", {"a;b", "b"}, ""},
      {"X", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match_entry(c.component, c.names), c.expected) << c.component;
}

TEST(DosDirectoryOf, NamesTheWorkingDirectoryAsThePcWould) {
  struct Case {
    std::string host;
    std::string dos;
  };
  const Case cases[] = {
      {"/", ""},
      {"/home/user", "HOME\\USER"},
      {"/tmp/Emulation", "TMP\\EMULATION"},  // no 8.3 cut: given as it is
      {"/srv/M\xc3\xbcll", "SRV\\M\x81LL"},
      {"/a//b/", "A\\B"},
      {"/x\xff", "X\xff"},  // no UTF-8: the bytes as they are
  };
  for (const Case& c : cases) EXPECT_EQ(dos_directory_of(c.host), c.dos) << c.host;
}

class HostPathOf : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path root = dir_.path();
    fs::create_directories(root / "Emulation");
    fs::create_directories(root / "emu");
    fs::create_directories(root / "M\xc3\xbcll");
    for (const char* file : {"Emulation/U4C-Brit.D64", "notes.txt", "EMU", "emu/x",
                             "M\xc3\xbcll/x.d64", "img"})
      std::ofstream(root / file) << "x";
  }
  std::string at(const std::string& relative) const {
    return dir_.path().string() + "/" + relative;
  }
  testing::TempDir dir_;
};

TEST_F(HostPathOf, ResolvesCanonicalPathsInARealTree) {
  const WorkingDirectory cwd{"WORK\\HERE", dir_.path().string()};
  struct Case {
    std::string canonical;
    Lookup lookup;
    std::string host;  // relative to the working directory; "" with an error
    DosError error;
  };
  const Case cases[] = {
      {"C:\\WORK\\HERE\\EMULATIO.N\\U4C-BRIT.D64", Lookup::kExisting,
       "Emulation/U4C-Brit.D64", kDosOk},
      {"C:\\WORK\\HERE\\NOTES.TXT", Lookup::kExisting, "notes.txt", kDosOk},
      {"C:/WORK/HERE//NOTES.TXT", Lookup::kExisting, "notes.txt", kDosOk},
      {"c:\\WORK\\HERE\\IMG.", Lookup::kExisting, "img", kDosOk},
      {"C:\\WORK\\HERE\\EMU\\X", Lookup::kExisting, "emu/x", kDosOk},
      {"C:\\WORK\\HERE\\EMU", Lookup::kExisting, "EMU", kDosOk},
      {"C:\\WORK\\HERE\\M\x81LL\\X.D64", Lookup::kExisting, "M\xc3\xbcll/x.d64",
       kDosOk},
      {"C:\\WORK\\HERE\\", Lookup::kExisting, "", kDosOk},
      {"C:\\WORK\\HERE\\MISSING", Lookup::kExisting, "", kDosFileNotFound},
      {"C:\\WORK\\HERE\\MISSING", Lookup::kCreate, "MISSING", kDosOk},
      {"C:\\WORK\\HERE\\EMULATIO.N\\NEW.D64", Lookup::kCreate,
       "Emulation/NEW.D64", kDosOk},
      {"C:\\WORK\\HERE\\M\x81LL\\\x84.D64", Lookup::kCreate,
       "M\xc3\xbcll/\xc3\xa4.D64", kDosOk},
      {"C:\\WORK\\HERE\\MISSING\\X", Lookup::kCreate, "", kDosPathNotFound},
      {"C:\\WORK\\HERE\\NOTES.TXT\\X", Lookup::kExisting, "", kDosPathNotFound},
      {"C:\\WORK\\OTHER", Lookup::kCreate, "../OTHER", kDosOk},
      {"D:\\WORK\\HERE\\NOTES.TXT", Lookup::kExisting, "", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    const HostPath got = host_path_of(c.canonical, cwd, c.lookup);
    EXPECT_EQ(got.error, c.error) << c.canonical;
    if (c.error == kDosOk) {
      EXPECT_EQ(got.path, at(c.host)) << c.canonical;
    }
  }
}

TEST_F(HostPathOf, OtherPathsAreLookedUpFromTheRoot) {
  const WorkingDirectory cwd{"WORK\\HERE", dir_.path().string()};
  EXPECT_EQ(host_path_of("C:\\DEV\\NULL", cwd, Lookup::kExisting).path, "/dev/null");
  EXPECT_EQ(host_path_of("C:\\", cwd, Lookup::kExisting).path, "/");
  EXPECT_EQ(host_path_of("C:\\NO-SUCH.DIR\\X", cwd, Lookup::kExisting).error,
            kDosPathNotFound);
}

}  // namespace
}  // namespace quorvelt
