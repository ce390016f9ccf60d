/*
 * The tests give typed file names to canonicalize_path on a simulated machine and compare the
 * results with tables. A name comes back as a canonical path or a device number, or ends in a
 * raised error; a small helper folds path and error into one value, so that a row can expect
 * either. Beside the result the tests read what the machine has recorded, namely the calls asked
 * of it and the refusal it was told. Table rows each get a fresh machine, since those records and
 * the current directories belong to it.
 */
#include "files/path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/error.h"
#include "files/devices.h"
#include "files/file_services.h"
#include "platform/sim/sim_machine.h"

namespace quorvelt {
namespace {

// What canonicalize_path gave: a path and its wildcard mark, or a code.
struct Outcome {
  std::string path;
  bool wildcard = false;
  // 0 when nothing was raised, otherwise the value the error carried.
  int code = 0;
};

// Catches RaisedError alone, so another exception still fails the test. Device names do not belong
// here, because a nonzero device fails the check inside; their test calls canonicalize_path
// directly.
Outcome canonical(SimMachine& m, std::string_view name) {
  try {
    const CanonicalName c = canonicalize_path(m, name);
    // A non-fatal check, since ASSERT_EQ returns without a value and cannot stand in a function
    // that must return one.
    EXPECT_EQ(c.device, 0) << name;
    return {c.path, c.wildcard, 0};
  } catch (const RaisedError& e) {
    return {"", false, e.value()};
  }
}

// Directories are keyed by drive number counted from 1, so 3 is C:. The text carries neither the
// drive nor a leading backslash.
void drive_c_in_emu(SimMachine& m) { m.current_directories[3] = "EMU"; }

struct Case {
  std::string name;
  std::string path;  // expected; empty when a code is expected
  int code = 0;
  bool wildcard = false;
};

TEST(CanonicalizePath, FollowsTheRulesOnDriveCInEmu) {
  const std::string eight9 = "\\AAAAAAAA";  // 9 characters
  // 2 + 14 * 9 = 128, and the closing backslash makes 129, the longest path that still passes.
  std::string at129 = "C:";
  for (int i = 0; i < 14; ++i) at129 += eight9;  // 128 characters
  at129 += "\\";                                 // 129
  // 2 + 13 * 9 = 119, and ten more make 129 with all three extension characters used. One letter
  // more would be dropped by the extension rule, so it shows whether counting comes first.
  std::string full_extension = "C:";
  for (int i = 0; i < 13; ++i) full_extension += eight9;  // 119
  full_extension += "\\ABCDE.FGH";                        // 129

  // The last rows turn on the inserted dot: at129 cut to 128 ends in a full name of eight, so "B"
  // becomes ".B" and the path would reach 130. Cut to 127 and followed by "\B" it is exactly 129
  // and passes.
  const Case cases[] = {
      // The worked examples.
      {".\\u4c-brit.d64", "C:\\EMU\\U4C-BRIT.D64"},
      {"u4c-brit.d64", "C:\\EMU\\U4C-BRIT.D64"},
      {"c:\\emulator\\ultima\\u4c-brit.d64", "C:\\EMULATOR\\ULTIMA\\U4C-BRIT.D64"},
      {"u4c-britannia.d64", "", 64},
      {"verylongfilename", "C:\\EMU\\VERYLONG.FIL"},
      {"name.extension", "C:\\EMU\\NAME.EXT"},
      {"x.d64 ", "C:\\EMU\\X.D64"},
      {"..\\x", "C:\\X"},
      {"\\..", "", 64},
      {"c:\\..", "", 64},
      {"*.d64", "C:\\EMU\\*.D64", 0, true},
      {"a;b", "", 64},
      {".x", "", 64},
      {"q:\\x", "Q:\\X"},
      {"d:x", "", 68},
      // Drive and current directory.
      {"c:", "C:\\EMU\\"},
      {"c:x", "C:\\EMU\\X"},
      {"c:/x", "C:/X"},
      {"\\x", "C:\\X"},
      {"1:x", "", 68},
      {"@:x", "", 68},  // no letter, so not the current drive either
      {"1:\\x", "1:\\X"},
      // The name part: eight characters, a ninth begins the extension.
      {"abcdefgh", "C:\\EMU\\ABCDEFGH"},
      {"abcdefghi", "C:\\EMU\\ABCDEFGH.I"},
      {"abcdefghijklm", "C:\\EMU\\ABCDEFGH.IJK"},
      {"abcdefghi.j", "", 64},
      {"abcdefghi\\x", "C:\\EMU\\ABCDEFGH.I\\X"},
      // The extension: three characters, the rest dropped.
      {"a.bcd", "C:\\EMU\\A.BCD"},
      {"a.bcde", "C:\\EMU\\A.BCD"},
      {"a.bcdefgh\\x", "C:\\EMU\\A.BCD\\X"},
      {"a.bcd.e", "", 64},
      {"a.b.c", "", 64},
      {"a.bcde;", "", 64},  // the checks come before the drop
      {"x.", "C:\\EMU\\X."},
      // "." and "..".
      {".", "C:\\EMU\\"},
      {"..", "C:\\"},
      {".\\.\\x", "C:\\EMU\\X"},
      {"x\\.", "C:\\EMU\\X\\"},
      {"x\\..", "C:\\EMU\\"},
      {"x\\..\\y", "C:\\EMU\\Y"},
      {"a\\..\\..\\b", "C:\\B"},
      {"..\\..\\x", "", 64},
      {"c:\\.\\x", "C:\\X"},
      {"c:\\x\\..\\..", "", 64},
      {"...", "", 64},
      {"..x", "", 64},
      {"x..", "", 64},
      {".\\..\\.", "C:\\"},
      // Separators stay as typed, two in a row both stay.
      {"a\\\\b", "C:\\EMU\\A\\\\B"},
      {"a//b", "C:\\EMU\\A//B"},
      {"a/b\\c", "C:\\EMU\\A/B\\C"},
      {"x\\", "C:\\EMU\\X\\"},
      // Wildcards mark only the last component.
      {"*\\x", "C:\\EMU\\*\\X"},
      {"a?\\x", "C:\\EMU\\A?\\X"},
      {"x\\a?", "C:\\EMU\\X\\A?", 0, true},
      {"x\\a?\\", "C:\\EMU\\X\\A?\\"},
      {"x.abc*", "C:\\EMU\\X.ABC", 0, true},  // dropped, still a wildcard
      // Only a to z are raised; other bytes go as they are.
      {"\x84rger", "C:\\EMU\\\x84RGER"},
      {"\x7f\x80\xff", "C:\\EMU\\\x7f\x80\xff"},
      {"a b", "C:\\EMU\\A B"},
      // Devices only with their colon in fifth place.
      {"KYBD", "C:\\EMU\\KYBD"},
      {"lpt1", "C:\\EMU\\LPT1"},
      {"com3:", "", 64},
      {"kyb:", "", 64},
      // The 129-character limit.
      {at129, at129},
      {at129 + "A", "", 64},
      {full_extension, full_extension},
      {full_extension + "K", "", 64},  // counted before it would be dropped
      {at129 + "..", "", 64},
      // The dot put in front of a ninth character counts as well.
      {at129.substr(0, 128) + "B", "", 64},
      {at129.substr(0, 127) + "\\B", at129.substr(0, 127) + "\\B"},
  };
  for (const Case& c : cases) {
    SimMachine m;
    drive_c_in_emu(m);
    const Outcome got = canonical(m, c.name);
    EXPECT_EQ(got.code, c.code) << c.name;
    EXPECT_EQ(got.path, c.path) << c.name;
    EXPECT_EQ(got.wildcard, c.wildcard) << c.name;
    if (got.code == 0) {
      EXPECT_LE(got.path.size(), kMaxCanonicalPath) << c.name;
    }
  }
}

TEST(CanonicalizePath, EveryRefusedCharacterGives64) {
  // The dot, both slashes, "*" and "?" are absent, because they have a meaning of their own in a
  // name.
  std::string refused = "\"+,:;<=>[]|";
  for (int c = 1; c < 32; ++c) refused.push_back(static_cast<char>(c));
  // Appended by itself, because a NUL inside the literal would end the string there.
  refused.push_back('\0');
  for (const char c : refused) {
    SimMachine m;
    drive_c_in_emu(m);
    // The colon stands third here, so it can be read neither as a drive's, in second place, nor as
    // a device's, in fifth.
    const std::string name = std::string("ab") + c + "d";
    EXPECT_EQ(canonical(m, name).code, 64) << static_cast<int>(c);
    const std::string in_extension = std::string("c:\\ab.") + c;
    EXPECT_EQ(canonical(m, in_extension).code, 64) << static_cast<int>(c);
  }
}

TEST(CanonicalizePath, AsksThePlatformOnlyWhatThePathNeeds) {
  struct Asked {
    std::string name;
    std::vector<std::string> calls;
  };
  // A bare name needs the drive and then its directory, a drive letter saves the first question
  // and a leading backslash the second. The comparison is exact, so an extra or reordered call
  // fails.
  const Asked cases[] = {
      {"x", {"current_drive", "current_directory 3"}},
      {"c:x", {"current_directory 3"}},
      {"a:x", {"current_directory 1"}},
      {"\\x", {"current_drive"}},
      {"c:\\x", {}},
      {"kybd:", {}},
  };
  for (const Asked& c : cases) {
    SimMachine m;
    drive_c_in_emu(m);
    m.current_directories[1] = "";
    // Called directly, so a raised error escapes and fails the test instead of becoming a code.
    canonicalize_path(m, c.name);
    EXPECT_EQ(m.file_calls(), c.calls) << c.name;
  }
}

TEST(CanonicalizePath, TakesTheCurrentDriveAndDirectoryAsThePlatformGives) {
  SimMachine a;
  // The current drive counts from 0 while the directories count from 1, so drive 0 goes with
  // directory 1, both meaning A:.
  a.drive = 0;
  a.current_directories[1] = "GAMES\\U4";
  EXPECT_EQ(canonical(a, "x").path, "A:\\GAMES\\U4\\X");
  // Two steps up use up GAMES and U4 and end at the root, which is still allowed.
  EXPECT_EQ(canonical(a, "..\\..\\x").path, "A:\\X");

  SimMachine root;  // C: with the root as its current directory
  EXPECT_EQ(canonical(root, "x").path, "C:\\X");
  EXPECT_EQ(canonical(root, ".").path, "C:\\");
  EXPECT_EQ(canonical(root, "..").code, 64);

  SimMachine refused;
  drive_c_in_emu(refused);
  // The current drive is still answered; the fault strikes at the directory call after it, and
  // DOS's invalid drive comes out as 68.
  SimFault no_drive;
  no_drive.call = SimCall::kCurrentDirectory;
  no_drive.error = kDosInvalidDrive;
  refused.faults.push_back(no_drive);
  EXPECT_EQ(canonical(refused, "x").code, 68);
}

TEST(CanonicalizePath, CurrentDirectoryTooLongForAnyNameGives64) {
  SimMachine m;
  // These make 3 + 126 + 1 = 130, over the limit before the name adds anything.
  m.current_directories[3] = std::string(126, 'D');  // "C:\" + 126 + "\"
  EXPECT_EQ(canonical(m, "x").code, 64);
  // Now 3 + 124 + 1 + 1 = 129 just fits. The long run of D's is not cut to eight, so the name
  // rules leave the platform's directory alone.
  m.current_directories[3] = std::string(124, 'D');
  EXPECT_EQ(canonical(m, "x").path, "C:\\" + std::string(124, 'D') + "\\X");
}

TEST(CanonicalizePath, KeepsEachComponentAsTypedBesideTheCanonicalPath) {
  struct Typed {
    std::string name;
    std::string path;
    // True also for "c:" and "c:x", since a drive alone does not root a path; only a separator at
    // the start or after the colon does.
    bool relative;
    // Counts only steps above the current directory: in "a\..\..\b" the first ".." cancels "a" and
    // the second makes it 1.
    std::uint16_t up;
    // Case and full length survive here. A name ending in a separator, "." or ".." leaves an empty
    // last component.
    std::vector<std::string> components;
  };
  // clang-format off
  const Typed cases[] = {
      {".\\u4c-brit.d64", "C:\\EMU\\SUB\\U4C-BRIT.D64", true, 0, {"u4c-brit.d64"}},
      {"Disk Images Backup/u4c-brit.d64_copy", "C:\\EMU\\SUB\\DISK IMA.GES/U4C-BRIT.D64",
       true, 0, {"Disk Images Backup", "u4c-brit.d64_copy"}},
      {"j\xc3\xbcrgen\\x", "C:\\EMU\\SUB\\J\xc3\xbcRGEN\\X", true, 0, {"j\xc3\xbcrgen", "x"}},
      {"..\\..\\Other\\x", "C:\\OTHER\\X", true, 2, {"Other", "x"}},
      {"a\\..\\..\\b", "C:\\EMU\\B", true, 1, {"b"}},
      {"a\\\\..\\b", "C:\\EMU\\SUB\\A\\B", true, 0, {"a", "b"}},
      {"a\\\\b", "C:\\EMU\\SUB\\A\\\\B", true, 0, {"a", "", "b"}},
      {"img.", "C:\\EMU\\SUB\\IMG.", true, 0, {"img."}},
      {"Emu\\", "C:\\EMU\\SUB\\EMU\\", true, 0, {"Emu", ""}},
      {"Emu\\.", "C:\\EMU\\SUB\\EMU\\", true, 0, {"Emu", ""}},
      {"x\\..", "C:\\EMU\\SUB\\", true, 0, {""}},
      {"c:", "C:\\EMU\\SUB\\", true, 0, {""}},
      {"c:\\Emulator\\u4c-brit.d64", "C:\\EMULATOR\\U4C-BRIT.D64", false, 0,
       {"Emulator", "u4c-brit.d64"}},
      {"\\\\x", "C:\\\\X", false, 0, {"", "x"}},
      {"\\", "C:\\", false, 0, {""}},
  };
  // clang-format on
  for (const Typed& c : cases) {
    SimMachine m;
    // Two levels deep, so that "..\..\Other\x" can climb twice without passing the root.
    m.current_directories[3] = "EMU\\SUB";
    const CanonicalName got = canonicalize_path(m, c.name);
    EXPECT_EQ(got.path, c.path) << c.name;
    EXPECT_EQ(got.typed.relative, c.relative) << c.name;
    EXPECT_EQ(got.typed.up, c.up) << c.name;
    EXPECT_EQ(got.typed.components, c.components) << c.name;
  }
}

TEST(CanonicalizePath, TellsThePlatformWhichRuleARefusedNameBroke) {
  using Rule = NameRefusal::Rule;
  // 14 * 9 = 126 characters, each component within the rules, so that length is the only thing to
  // refuse.
  std::string deep;
  for (int i = 0; i < 14; ++i) deep += "abcdefgh\\";
  struct Refused {
    std::string name;
    Rule rule;
    // Counted from 0 in the typed name. It can equal the length: "\.." gives 3, as the ".." is
    // complete only where the name ends.
    std::size_t at;
  };
  const Refused cases[] = {
      {"Ultima IV - Britannia.d64", Rule::kLongName, 21},
      {"games\\u4c-britannia.d64\\x", Rule::kLongName, 19},
      {"a.tar.gz", Rule::kSecondDot, 5},
      {".hidden", Rule::kLeadingDot, 1},
      {"...", Rule::kLeadingDot, 2},
      {"a;b", Rule::kCharacter, 1},
      {"\\..", Rule::kAboveRoot, 3},
      {"..\\..\\x", Rule::kAboveRoot, 5},
      {deep, Rule::kTooLong, 122},  // "C:\EMU\" and 123 of them
  };
  for (const Refused& c : cases) {
    SimMachine m;
    drive_c_in_emu(m);
    // The code is 64 for each of these rules, so only the refusal kept by the machine tells them
    // apart.
    EXPECT_EQ(canonical(m, c.name).code, 64) << c.name;
    ASSERT_TRUE(m.refused_name().has_value()) << c.name;
    EXPECT_EQ(m.refused_name()->name, c.name);
    EXPECT_EQ(m.refused_name()->why.rule, c.rule) << c.name;
    EXPECT_EQ(m.refused_name()->why.at, c.at) << c.name;
  }
  // The wildcard of a last component is refused by the open, and told too.
  SimMachine m;
  // canonicalize_path lets a wildcard through with a mark, so this refusal needs the open itself.
  FileServices files(m);
  EXPECT_THROW(files.open_file("disks\\*.d64", 1, -1, OpenMode::kInput), RaisedError);
  ASSERT_TRUE(m.refused_name().has_value());
  EXPECT_EQ(m.refused_name()->why.rule, Rule::kWildcard);
  // A name that passes tells nothing.
  SimMachine quiet;
  canonical(quiet, "x.d64");
  EXPECT_FALSE(quiet.refused_name().has_value());
}

TEST(CanonicalizePath, DeviceNamesAreRecognisedBeforeAnyRule) {
  struct Named {
    std::string text;
    std::int8_t device;
  };
  // Case does not matter, and what follows the colon goes unchecked: the PIPE row holds refused
  // characters and runs far past 129 without an error.
  const Named cases[] = {
      {"KYBD:", kDeviceKybd}, {"scrn:", kDeviceScrn},
      {"Cons:", kDeviceCons}, {"com1:9600,n,8,1", kDeviceCom1},
      {"COM2:", kDeviceCom2}, {"lpt1:", kDeviceLpt1},
      {"LPT2:", kDeviceLpt2}, {"lPt3:", kDeviceLpt3},
      {"PIPE:", kDevicePipe}, {"pipe:;<>|" + std::string(300, 'x'), kDevicePipe},
  };
  for (const Named& c : cases) {
    SimMachine m;
    drive_c_in_emu(m);
    const CanonicalName got = canonicalize_path(m, c.text);
    EXPECT_EQ(got.device, c.device) << c.text;
    EXPECT_TRUE(got.path.empty()) << c.text;
    EXPECT_TRUE(m.file_calls().empty()) << c.text;
  }
}

}  // namespace
}  // namespace quorvelt
