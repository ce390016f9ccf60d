// The path rules as a user meets them: the built program in a directory of
// its own, the answer on a pipe, real files around it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;
using testing::BinaryResult;
using testing::run_binary;
using testing::snapshot;
using testing::TempDir;

std::vector<std::uint8_t> image() { return testing::sample_image(); }
std::vector<std::uint8_t> patched() { return testing::patched(image()); }

struct Tree {
  TempDir dir;
  Tree() {
    fs::create_directories(dir.path() / "Emulation");
    fs::create_directories(dir.path() / "work");
    dir.write("Emulation/U4C-Brit.D64", image());
    dir.write("U4C-Brit.D64", image());
    dir.write("x.d64", image());
    dir.write("img", image());
  }
};

TEST(PathsInTheBinary, AnswersReachTheRightFile) {
  struct Case {
    std::string answer;
    std::string run_in;  // below the tree
    std::string patched;
  };
  const Case cases[] = {
      {"u4c-brit.d64", "", "U4C-Brit.D64"},                       // by case
      {"", "", "U4C-Brit.D64"},                                   // the default
      {"emulation\\u4c-brit.d64", "", "Emulation/U4C-Brit.D64"},  // by case, not cut
      {"EMULATION/U4C-BRIT.D64", "", "Emulation/U4C-Brit.D64"},
      {"..\\x.d64", "work", "x.d64"},
      {"..\\emulation\\.\\u4c-brit.d64", "work", "Emulation/U4C-Brit.D64"},
      {"img.", "", "img"},
  };
  for (const Case& c : cases) {
    Tree tree;
    auto expected = snapshot(tree.dir.path());
    const auto bytes = patched();
    expected[c.patched].assign(bytes.begin(), bytes.end());
    const BinaryResult run = run_binary(tree.dir.path() / c.run_in, c.answer + "\r");
    EXPECT_EQ(run.status, 0) << c.answer << "\n" << run.out;
    EXPECT_EQ(run.err, "") << c.answer;
    EXPECT_EQ(snapshot(tree.dir.path()), expected) << c.answer;
  }
}

// Names that collide once raised and cut to 8.3: the file patched is the
// one whose name was typed, and every other stays as it was.
TEST(PathsInTheBinary, TheFileTypedIsTheFilePatched) {
  struct Case {
    std::vector<std::string> files;
    std::string answer;
    std::string patched;
  };
  const std::string juergen = "j\xc3\xbcrgen";  // "jürgen" in UTF-8
  // clang-format off
  const Case cases[] = {
      {{"u4c-brit.d64", "u4c-brit.d64_copy"}, "u4c-brit.d64_copy", "u4c-brit.d64_copy"},
      {{"u4c-brit.d64", "u4c-brit.d64_copy"}, "u4c-brit.d64", "u4c-brit.d64"},
      {{"Disk Images/u4c-brit.d64", "Disk Images Backup/u4c-brit.d64"},
       "Disk Images Backup/u4c-brit.d64", "Disk Images Backup/u4c-brit.d64"},
      {{"Disk Images/u4c-brit.d64", "Disk Images Backup/u4c-brit.d64"},
       "disk images\\u4c-brit.d64", "Disk Images/u4c-brit.d64"},
      {{"u4c-brit.d64", "U4C-BRIT.D64"}, "", "u4c-brit.d64"},
      {{"u4c-brit.d64", "U4C-BRIT.D64"}, "U4C-BRIT.D64", "U4C-BRIT.D64"},
      // Case variants stay one name, as on DOS: the default finds the
      // image in capitals, beside its backups.
      {{"U4C-BRIT.D64", "u4c-brit.d64~"}, "", "U4C-BRIT.D64"},
      {{"Emulation/u4c-brit.d64"}, "emulation\\u4c-brit.d64", "Emulation/u4c-brit.d64"},
      // A folder with a non-ASCII letter: piped as UTF-8, or as the line
      // editor keeps a key typed on the terminal (code page 437).
      {{juergen + "/u4c-brit.d64", "jurgen/u4c-brit.d64"}, juergen + "/u4c-brit.d64",
       juergen + "/u4c-brit.d64"},
      {{juergen + "/u4c-brit.d64", "jurgen/u4c-brit.d64"}, "j\x81rgen\\u4c-brit.d64",
       juergen + "/u4c-brit.d64"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& file : c.files) {
      fs::create_directories((dir.path() / file).parent_path());
      dir.write(file, image());
    }
    auto expected = snapshot(dir.path());
    const auto bytes = patched();
    expected[c.patched].assign(bytes.begin(), bytes.end());
    const BinaryResult run = run_binary(dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, 0) << c.answer << "\n" << run.out;
    EXPECT_EQ(run.err, "") << c.answer;
    EXPECT_EQ(snapshot(dir.path()), expected) << c.answer;
  }
}

// The working directory is the real one whatever its name, and ".." leaves
// it through its real parent, never to a lookalike beside it.
TEST(PathsInTheBinary, RelativeAnswersGoThroughTheRealWorkingDirectory) {
  struct Case {
    std::string run_in;
    std::string answer;
    std::string patched;
  };
  const Case cases[] = {
      {"dir.", "", "dir./u4c-brit.d64"},
      {"dir.", "..\\dir\\u4c-brit.d64", "dir/u4c-brit.d64"},
      {"Work", "..\\work\\u4c-brit.d64", "work/u4c-brit.d64"},
      {"work", "u4c-brit.d64", "work/u4c-brit.d64"},
      {"...", "", ".../u4c-brit.d64"},
      {"caf\xe9", "", "caf\xe9/u4c-brit.d64"},  // no UTF-8
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* folder : {"dir.", "dir", "Work", "work", "...", "caf\xe9"}) {
      fs::create_directories(dir.path() / folder);
      dir.write(std::string(folder) + "/u4c-brit.d64", image());
    }
    auto expected = snapshot(dir.path());
    const auto bytes = patched();
    expected[c.patched].assign(bytes.begin(), bytes.end());
    const BinaryResult run = run_binary(dir.path() / c.run_in, c.answer + "\r");
    EXPECT_EQ(run.status, 0) << c.run_in << ": " << c.answer << "\n" << run.out;
    EXPECT_EQ(snapshot(dir.path()), expected) << c.run_in << ": " << c.answer;
  }
}

TEST(PathsInTheBinary, SeveralEqualMatchesOpenNothingAndSaySo) {
  struct Case {
    std::vector<std::string> files;
    std::string answer;
    int status;
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {{"u4c-brit.d64", "U4C-BRIT.D64"}, "U4c-Brit.d64", 53,
       "quorvelt: U4c-Brit.d64: Ambiguous: 'U4C-BRIT.D64' and 'u4c-brit.d64' both "
       "match when case is ignored; nothing was opened, type the name exactly as it is\n"},
      {{"IMG.", "img."}, "img", 53,
       "quorvelt: img: Ambiguous: 'IMG.' and 'img.' both match by their DOS name IMG; "
       "nothing was opened, type the name exactly as it is\n"},
      // "img." names "img" too: with both there, neither is chosen.
      {{"img", "img."}, "img.", 53,
       "quorvelt: img.: Ambiguous: 'img' and 'img.' both match as typed; nothing was "
       "opened, type the name exactly as it is\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& file : c.files) {
      fs::create_directories((dir.path() / file).parent_path());
      dir.write(file, image());
    }
    const auto before = snapshot(dir.path());
    const BinaryResult run = run_binary(dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, c.status) << c.answer;
    EXPECT_EQ(run.err, c.err) << c.answer;
    EXPECT_EQ(snapshot(dir.path()), before) << c.answer;
  }
}

// A folder that may be entered but not listed still gives the file named
// in it; what only a listing could find is not found.
TEST(PathsInTheBinary, FolderThatCannotBeListedStillGivesTheFileNamedInIt) {
  struct Case {
    std::string answer;
    int status;
  };
  const Case cases[] = {
      {"locked/u4c-brit.d64", 0},
      {"LOCKED\\U4C-BRIT.D64", 53},  // the case of the file needs a listing
      {"locked/nothere/x.d64", 76},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "locked");
    dir.write("locked/u4c-brit.d64", image());
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(dir.path() / "locked", fs::perms(0711));
    fs::permissions(dir.path() / "locked/u4c-brit.d64", fs::perms(0666));
    const bool root = ::geteuid() == 0;
    const BinaryResult run = root ? testing::run_binary_as_nobody(dir.path(), c.answer + "\r")
                                  : run_binary(dir.path(), c.answer + "\r");
    if (run.status == testing::kSetUpRefused || run.status == 126 || run.status == 127)
      GTEST_SKIP() << "the machine cannot start the program as nobody";
    EXPECT_EQ(run.status, c.status) << c.answer << "\n" << run.out;
    fs::permissions(dir.path() / "locked", fs::perms(0755));
    EXPECT_EQ(dir.read("locked/u4c-brit.d64"), c.status == 0 ? patched() : image()) << c.answer;
  }
}

TEST(PathsInTheBinary, UnusualWorkingDirectoryDoesNotGetInTheWay) {
  // Two dots, refused characters, a name longer than 8.3 and characters
  // that code page 437 lacks: the working directory is taken as it is.
  Tree tree;
  const std::string odd = "my.odd.dir;v2+[x] \xe6\x97\xa5\xe6\x9c\xac";
  fs::create_directories(tree.dir.path() / odd);
  tree.dir.write(odd + "/u4c-brit.d64", image());
  const BinaryResult run = run_binary(tree.dir.path() / odd, "U4C-BRIT.D64\r");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tree.dir.read(odd + "/u4c-brit.d64"), patched());
}

// Each refusal of the answer leaves one line on standard error that names
// the Linux path tried, or the name as typed, and why; a run that patches
// leaves nothing there.
TEST(PathsInTheBinary, RefusedAnswersTouchNothingAndPathReportsSayWhy) {
  struct Case {
    std::string answer;
    int status;
    std::string err;  // behind "quorvelt: "
  };
  const std::string rename_or_link = "; rename the file, or link a short name to it (ln -s ";
  const std::string at_the_question = " u4c-brit.d64) and press Enter at the question\n";
  // clang-format off
  const Case cases[] = {
      {"*.d64", 64, "*.d64: * and ? cannot name the image\n"},
      {"a;b", 64, "a;b: Not a DOS name (; may not stand in one)" + rename_or_link +
                      "'a;b'" + at_the_question},
      {"u4c-britannia.d64", 64,
       "u4c-britannia.d64: Not a DOS name (8 characters, a dot and 3 more at most)" +
           rename_or_link + "u4c-britannia.d64" + at_the_question},
      {"Ultima IV - Britannia.d64", 64,
       "Ultima IV - Britannia.d64: Not a DOS name (8 characters, a dot and 3 more at "
       "most)" + rename_or_link + "'Ultima IV - Britannia.d64'" + at_the_question},
      {"/dev/null", 0, ""},
      {"kybd:", 54, "kybd:: A device of DOS (the keyboard), not a file: no device can be "
                    "patched; type the path of the image\n"},
      {"LPT3:x\\y", 54, "LPT3:x\\\\y: A device of DOS (a printer port), not a file: no device "
                       "can be patched; type the path of the image\n"},
      {"PIPE:", 68, "PIPE:: A device name of DOS with no device behind it here, not a file; "
                    "type the path of the image\n"},
      {"q:x", 68, "Q:: No such drive (C: is the only one, and it is /)\n"},
      {"a\xE2\x80\x8B" "b.d64", 53, "a\\u200Bb.d64: No such file\n"},
      {"q:\\x", 76, "Q:\\X: No such drive (C: is the only one, and it is /)\n"},
      {"emulation", 75, "Emulation: Is a directory\n"},
      {"missing\\x.d64", 76, "missing: No such directory\n"},
      {"nothere.d64", 53, "nothere.d64: No such file\n"},
      {"emulation\\nothere.d64", 53, "Emulation/nothere.d64: No such file\n"},
      {"emulatio.n\\u4c-brit.d64", 76, "emulatio.n: No such directory\n"},
      {"notes.txt\\x", 76, "notes.txt: No such directory\n"},
      {"\\..", 64, "/..: .. would rise above the root\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Tree tree;
    tree.dir.write("notes.txt", {'x'});
    const auto before = snapshot(tree.dir.path());
    const BinaryResult run = run_binary(tree.dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, c.status) << c.answer << "\n" << run.out;
    EXPECT_EQ(run.err, c.err.empty() ? "" : "quorvelt: " + c.err) << c.answer;
    EXPECT_EQ(snapshot(tree.dir.path()), before) << c.answer;
  }
}

TEST(PathsInTheBinary, WorkingDirectoryTooDeepForADosPathSaysWhereToRunFrom) {
  TempDir dir;
  const std::string deep = std::string(60, 'a') + "/" + std::string(60, 'b');
  fs::create_directories(dir.path() / deep);
  dir.write(deep + "/u4c-brit.d64", image());
  const BinaryResult run = run_binary(dir.path() / deep, "\r");
  EXPECT_EQ(run.status, 64) << run.out;
  EXPECT_EQ(run.err,
            "quorvelt: ./u4c-brit.d64: Longer than the 129 characters of a DOS path "
            "with the working directory in front; run quorvelt from a shorter "
            "directory\n");
  EXPECT_EQ(dir.read(deep + "/u4c-brit.d64"), image());
}

TEST(PathsInTheBinary, NamedPipeTakesTheThreeBytesAsADeviceWould) {
  // A pipe has no positions: like a device, it gets the bytes where it
  // stands.
  Tree tree;
  const fs::path fifo = tree.dir.path() / "fifo.d64";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader holds its end open for the whole run and reads afterwards.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const BinaryResult run = run_binary(tree.dir.path(), "fifo.d64\r");
  EXPECT_EQ(run.status, 0) << run.out;
  std::uint8_t got[8] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(got[0], 0x00);
  EXPECT_EQ(got[1], 0x01);
  EXPECT_EQ(got[2], 0x02);
}

TEST(PathsInTheBinary, SocketCannotBeOpenedAndIsReported) {
  // A listening socket's name cannot be opened as a file on Linux: the
  // open is refused as a unit that is not there.
  Tree tree;
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (tree.dir.path() / "sock.d64").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  const BinaryResult run = run_binary(tree.dir.path(), "sock.d64\r");
  ::close(s);
  EXPECT_EQ(run.status, 68) << run.out;
  EXPECT_NE(run.out.find("Ger\x84t nicht verf\x81gbar in Modul QUORVELT"), std::string::npos);
}

TEST(PathsInTheBinary, ReportNamesTheBadFileName) {
  Tree tree;
  const BinaryResult run = run_binary(tree.dir.path(), "a;b\r");
  EXPECT_NE(run.out.find("\r\n\r\nUnzul\x84ssiger Dateiname in Modul QUORVELT"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace quorvelt
