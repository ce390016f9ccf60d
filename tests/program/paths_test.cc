// The path rules as a user meets them: the built program in a directory of
// its own, the answer on a pipe, real files around it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
using testing::TempDir;
using testing::run_binary;

std::vector<std::uint8_t> image() { return testing::sample_image(); }
std::vector<std::uint8_t> patched() { return testing::patched(image()); }

// Every entry below root with its content ("/" for a directory).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    std::string content(1, '/');
    if (!entry.is_directory()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    tree.emplace(name, std::move(content));
  }
  return tree;
}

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
      {"u4c-brit.d64", "", "U4C-Brit.D64"},                      // by case
      {"", "", "U4C-Brit.D64"},                                  // the default
      {"emulation\\u4c-brit.d64", "", "Emulation/U4C-Brit.D64"},  // by 8.3 form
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
    EXPECT_EQ(snapshot(tree.dir.path()), expected) << c.answer;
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

TEST(PathsInTheBinary, RefusedAnswersTouchNothing) {
  struct Case {
    std::string answer;
    int status;
  };
  const Case cases[] = {
      {"*.d64", 64},        {"a;b", 64},      {"u4c-britannia.d64", 64},
      {"/dev/null", 0},     {"kybd:", 54},    {"PIPE:", 68},
      {"q:x", 68},          {"q:\\x", 76},    {"emulation", 75},
      {"missing\\x.d64", 76}, {"nothere.d64", 53}, {"notes.txt\\x", 76},
      {"\\..", 64},
  };
  for (const Case& c : cases) {
    Tree tree;
    tree.dir.write("notes.txt", {'x'});
    const auto before = snapshot(tree.dir.path());
    const BinaryResult run = run_binary(tree.dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, c.status) << c.answer << "\n" << run.out;
    EXPECT_EQ(snapshot(tree.dir.path()), before) << c.answer;
  }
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
  EXPECT_NE(run.out.find("Ger\x84t nicht verf\x81gbar in Modul QUORVELT"),
            std::string::npos);
}

TEST(PathsInTheBinary, ReportNamesTheBadFileName) {
  Tree tree;
  const BinaryResult run = run_binary(tree.dir.path(), "a;b\r");
  EXPECT_NE(run.out.find("\r\n\r\nUnzul\x84ssiger Dateiname in Modul QUORVELT"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace quorvelt
