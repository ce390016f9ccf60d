#include "platform/posix/posix_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/path_rules.h"
#include "platform/posix/component_lookup.h"
#include "platform/posix/posix_machine.h"
#include "support/binary_run.h"

namespace quorvelt {
namespace {

TEST(MatchComponent, ExactThenCaseThenDosNameAndSeveralDecideNothing) {
  struct Case {
    std::string typed;
    std::string canonical;
    std::vector<std::string> names;
    MatchStep step;
    std::vector<std::string> found;
  };
  // clang-format off
  const Case cases[] = {
      // The three steps, each finding one.
      {"U4C-Brit.D64", "U4C-BRIT.D64", {"u4c-brit.d64", "U4C-Brit.D64"},
       MatchStep::kExact, {"U4C-Brit.D64"}},
      {"u4c-brit.d64", "U4C-BRIT.D64", {"U4C-Brit.D64", "u4c-brit.d64x"},
       MatchStep::kCase, {"U4C-Brit.D64"}},
      {"img", "IMG", {"img."}, MatchStep::kDosForm, {"img."}},
      // A longer name is never reached by its cut: a backup beside a
      // missing image, a folder typed by its 8.3 form.
      {"emulatio.n", "EMULATIO.N", {"Emulation", "emulator"}, MatchStep::kNone, {}},
      {"u4c-brit.d64", "U4C-BRIT.D64",
       {"u4c-brit.d64_orig", "u4c-brit.d64~", "u4c-brit.d64-backup", "u4c-brit.d64 (copy)"},
       MatchStep::kNone, {}},
      {"u4c-brit.d64", "U4C-BRIT.D64", {"U4C-BRIT.D64~"}, MatchStep::kNone, {}},
      // A copy beside the original, and a folder with a longer twin: the
      // cut changed the typed name, so only its own full name counts.
      {"u4c-brit.d64_copy", "U4C-BRIT.D64", {"u4c-brit.d64", "u4c-brit.d64_copy"},
       MatchStep::kExact, {"u4c-brit.d64_copy"}},
      {"Disk Images Backup", "DISK IMA.GES", {"Disk Images", "Disk Images Backup"},
       MatchStep::kExact, {"Disk Images Backup"}},
      {"disk images backup", "DISK IMA.GES", {"Disk Images", "Disk Images Backup"},
       MatchStep::kCase, {"Disk Images Backup"}},
      {"verylongfilename", "VERYLONG.FIL", {"VeryLongFile", "verylong.fil"},
       MatchStep::kNone, {}},
      {"u4c-brit.d64_copy", "U4C-BRIT.D64", {"u4c-brit.d64"}, MatchStep::kNone, {}},
      // Several on one footing: ambiguous, whatever their byte order.
      {"U4c-brit.d64", "U4C-BRIT.D64", {"u4c-brit.d64", "U4C-BRIT.D64"},
       MatchStep::kCase, {"U4C-BRIT.D64", "u4c-brit.d64"}},
      {"img", "IMG", {"IMG.", "img."}, MatchStep::kDosForm, {"IMG.", "img."}},
      {"verylong", "VERYLONG", {"verylongfilename", "VeryLongFileName"},
       MatchStep::kNone, {}},  // "verylong" was not cut: their DOS form has .FIL
      // The empty extension: "img." also names "img", and "img" names
      // "img." by its DOS name, but only where nothing else does.
      {"img.", "IMG.", {"img"}, MatchStep::kExact, {"img"}},
      {"img.", "IMG.", {"img", "img."}, MatchStep::kExact, {"img", "img."}},
      {"img", "IMG", {"img.", "IMG"}, MatchStep::kCase, {"IMG"}},
      // Typed on a terminal (code page 437) or piped as UTF-8: "Müll".
      {"M\x81ll", "M\x81LL", {"M\xc3\xbcll"}, MatchStep::kExact, {"M\xc3\xbcll"}},
      {"M\xc3\xbcll", "M\xc3\xbcLL", {"M\xc3\xbcll"}, MatchStep::kExact,
       {"M\xc3\xbcll"}},
      {"m\x81ll", "M\x81LL", {"M\xc3\xbcll"}, MatchStep::kCase, {"M\xc3\xbcll"}},
      {"M\x9aLL", "M\x9aLL", {"M\xc3\xbcll"}, MatchStep::kNone, {}},  // only a-z
      {"\x9a" "berlan.ger", "\x9a" "BERLAN.GER", {"\xc3\x9c" "berlan.ger"},
       MatchStep::kExact, {"\xc3\x9c" "berlan.ger"}},
      // Host names without a DOS form are reached by name or case alone;
      // one in code page 437 only by the letters a to z.
      {"hidden", "HIDDEN", {".hidden"}, MatchStep::kNone, {}},
      {"m\x81ll.", "M\x81LL.", {"M\xc3\x9cll."}, MatchStep::kNone, {}},
      {"a", "A", {"a;b", "b"}, MatchStep::kNone, {}},
      {"x", "X", {}, MatchStep::kNone, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ListedDirectory directory(c.names, true);
    const ComponentMatch match = match_component(c.typed, c.canonical, directory);
    EXPECT_EQ(match.step, c.step) << c.typed;
    EXPECT_EQ(match.names, c.found) << c.typed;
  }
}

TEST(MatchComponent, ExactNameNeedsNoListing) {
  ListedDirectory locked({"u4c-brit.d64", "U4C-BRIT.D64"}, false);
  EXPECT_EQ(match_component("u4c-brit.d64", "U4C-BRIT.D64", locked).names,
            std::vector<std::string>{"u4c-brit.d64"});
  EXPECT_EQ(locked.listings(), 0);
  // Anything else must be listed, and an unreadable directory gives nothing.
  EXPECT_TRUE(match_component("U4c-brit.d64", "U4C-BRIT.D64", locked).names.empty());
  EXPECT_EQ(locked.listings(), 1);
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

// A real tree as the working directory, and names typed against it.
class HostPathOf : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
    for (const char* folder : {"Emulation", "emu", "M\xc3\xbcll", "Twin", "twin", "work"})
      fs::create_directories(folder);
    for (const char* file : {"Emulation/U4C-Brit.D64", "notes.txt", "EMU", "emu/x",
                             "M\xc3\xbcll/x.d64", "img", "case.txt", "CASE.TXT"})
      std::ofstream(file) << "x";
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  CanonicalName typed(const std::string& name) { return canonicalize_path(*platform_, name); }

  testing::TempDir dir_;
  std::filesystem::path saved_;
  std::unique_ptr<Platform> platform_ = make_posix_machine();
};

TEST_F(HostPathOf, FindsTheEntryThatWasTyped) {
  struct Case {
    std::string name;  // as typed
    Lookup lookup;
    std::string host;  // "" with an error
    DosError error;
  };
  const Case cases[] = {
      {"emulation\\u4c-brit.d64", Lookup::kExisting, "Emulation/U4C-Brit.D64", kDosOk},
      {"emulatio.n\\u4c-brit.d64", Lookup::kExisting, "", kDosPathNotFound},  // no cut form
      {"NOTES.TXT", Lookup::kExisting, "notes.txt", kDosOk},
      {"c:notes.txt", Lookup::kExisting, "notes.txt", kDosOk},
      {"./notes.txt", Lookup::kExisting, "notes.txt", kDosOk},
      {"img.", Lookup::kExisting, "img", kDosOk},
      {"EMU\\X", Lookup::kExisting, "emu/x", kDosOk},  // a folder: directories only
      {"EMU", Lookup::kExisting, "EMU", kDosOk},
      {"m\x81ll\\x.d64", Lookup::kExisting, "M\xc3\xbcll/x.d64", kDosOk},
      {"M\xc3\xbcll/X.D64", Lookup::kExisting, "M\xc3\xbcll/x.d64", kDosOk},
      {"work\\..\\notes.txt", Lookup::kExisting, "notes.txt", kDosOk},
      {"c:", Lookup::kExisting, "./", kDosOk},
      {"emu\\", Lookup::kExisting, "emu/", kDosOk},
      {"Case.txt", Lookup::kExisting, "", kDosFileNotFound},  // ambiguous
      {"TWIN\\x", Lookup::kExisting, "", kDosPathNotFound},   // ambiguous
      {"Case.txt", Lookup::kCreate, "", kDosFileNotFound},    // still ambiguous
      {"missing", Lookup::kExisting, "", kDosFileNotFound},
      {"missing", Lookup::kCreate, "missing", kDosOk},
      {"Emulation\\New Image", Lookup::kCreate, "Emulation/New Image", kDosOk},
      {"m\x81ll\\\x84.d64", Lookup::kCreate, "M\xc3\xbcll/\xc3\xa4.d64", kDosOk},
      {"missing\\x", Lookup::kCreate, "", kDosPathNotFound},
      {"notes.txt\\x", Lookup::kExisting, "", kDosPathNotFound},
      {"notes.txt\\", Lookup::kExisting, "", kDosPathNotFound},
      {"..\\x", Lookup::kCreate, "../x", kDosOk},
      {"\\dev\\null", Lookup::kExisting, "/dev/null", kDosOk},
      {"\\", Lookup::kExisting, "/", kDosOk},
      {"\\no-such.dir\\x", Lookup::kExisting, "", kDosPathNotFound},
      {"q:\\notes.txt", Lookup::kExisting, "", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    const CanonicalName name = typed(c.name);
    const HostPath got = host_path_of(name.path, name.typed, c.lookup);
    EXPECT_EQ(got.error, c.error) << c.name;
    if (c.error == kDosOk) {
      EXPECT_EQ(got.path, c.host) << c.name;
    } else {
      EXPECT_FALSE(got.tried.empty()) << c.name;
    }
  }
}

TEST_F(HostPathOf, DirectPathIsTheTypedNameWhereItHasOneSpelling) {
  struct Case {
    std::string name;
    std::optional<std::string> direct;
  };
  const Case cases[] = {
      {"Emulation/U4C-Brit.D64", "Emulation/U4C-Brit.D64"},
      {"emulatio.n\\u4c-brit.d64", "emulatio.n/u4c-brit.d64"},
      {"a\\\\b\\", "a/b/"},
      {"..\\..\\x", "../../x"},
      {"\\dev\\null", "/dev/null"},
      {".", "./"},
      {"M\xc3\xbcll", std::nullopt},  // also "M├╝ll" as code page 437
      {"img.", std::nullopt},         // also "img"
      {"q:\\x", std::nullopt},
  };
  for (const Case& c : cases) {
    const CanonicalName name = typed(c.name);
    EXPECT_EQ(direct_host_path(name.path, name.typed), c.direct) << c.name;
  }
}

}  // namespace
}  // namespace quorvelt
