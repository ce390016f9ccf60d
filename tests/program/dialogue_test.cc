// The built program on real files and pipes, as a script would run it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::BinaryResult;
using testing::dialogue_head;
using testing::patched;
using testing::run_binary;
using testing::run_binary_with_files;
using testing::sample_image;
using testing::TempDir;

const char* const kImage = "u4c-brit.d64";

TEST(BinaryDialogue, PatchesOnlyTheThreeBytes) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  const BinaryResult r = run_binary_with_files(dir.path(), "\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue_head() + "\r\n");
  EXPECT_EQ(dir.read(kImage), patched(before));
}

TEST(BinaryDialogue, TypedPathIsWrittenOnceBehindThePrompt) {
  TempDir dir;
  dir.write("disk.d64", sample_image());
  const BinaryResult r = run_binary(dir.path(), "  disk.d64 \r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue_head() + "  disk.d64 \r\n");
  EXPECT_EQ(dir.read("disk.d64")[73217], 2);
}

TEST(BinaryDialogue, ShortFileGrowsTo73218Bytes) {
  TempDir dir;
  const std::vector<std::uint8_t> before(100, 0x55);
  dir.write(kImage, before);
  EXPECT_EQ(run_binary(dir.path(), "\r").status, 0);
  const auto after = dir.read(kImage);
  ASSERT_EQ(after.size(), 73218u);
  EXPECT_EQ(after, patched(before));  // the gap reads as zeros
}

TEST(BinaryDialogue, SocketOnBothStandardStreamsIsARedirection) {
  // As under a network super-server: one socket is input and output.  It
  // is no console, so the dialogue goes to it byte for byte.
  TempDir dir;
  dir.write(kImage, sample_image());
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sv[1], 0);
    ::dup2(sv[1], 1);
    ::close(sv[0]);
    ::close(sv[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(QUORVELT_BINARY, QUORVELT_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(sv[1]);
  ASSERT_EQ(::write(sv[0], "\r", 1), 1);
  ::shutdown(sv[0], SHUT_WR);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(sv[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(sv[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out, dialogue_head() + "\r\n");
  EXPECT_EQ(dir.read(kImage)[73217], 2);
}

// Notepad's "UTF-8 with BOM" and PowerShell's Set-Content put a byte order
// mark in front of the text: at the very start of the input it is read as
// nothing, anywhere else, or cut short, its bytes are the answer's own.
TEST(BinaryDialogue, ByteOrderMarkAtTheStartOfAnAnswerFileIsNothing) {
  struct Case {
    std::string input;
    std::string answer;  // as the program takes it, written behind the prompt
    int status;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF" "disk.d64\r\n",    "disk.d64",                 0},
      {"\xEF\xBB\xBF" "\r\n",            "",                         0},  // the default image
      {"\xEF\xBB\xBF",                   "",                         62},
      {"disk.d64\xEF\xBB\xBF\r",         "disk.d64\xEF\xBB\xBF",     53},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "disk.d64\r", "\xEF\xBB\xBF" "disk.d64", 53},
      {"\xEF\xBB" "disk.d64\r",          "\xEF\xBB" "disk.d64",      53},
      {"\xEF" "\r",                      "\xEF",                     53},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("disk.d64", sample_image());
    dir.write(kImage, sample_image());
    const BinaryResult r = run_binary_with_files(dir.path(), c.input);
    EXPECT_EQ(r.status, c.status) << c.answer;
    EXPECT_TRUE(r.out.starts_with(dialogue_head() + c.answer)) << r.out;
    const bool patches = c.status == 0;
    EXPECT_EQ(dir.read(c.answer.empty() ? kImage : "disk.d64"),
              patches ? patched(sample_image()) : sample_image())
        << c.answer;
  }
}

TEST(BinaryDialogue, MissingFileGives53AndCreatesNothing) {
  TempDir dir;
  const BinaryResult r = run_binary(dir.path(), "missing.d64\r");
  EXPECT_EQ(r.status, 53);
  EXPECT_EQ(r.out.substr(0, dialogue_head().size() + 13), dialogue_head() + "missing.d64\r\n");
  EXPECT_NE(r.out.find("\r\nDatei nicht gefunden in Modul QUORVELT an Adresse "),
            std::string::npos);
  EXPECT_FALSE(dir.exists("missing.d64"));
  EXPECT_FALSE(dir.exists("MISSING.D64"));
}

TEST(BinaryDialogue, EmptyInputGives62) {
  TempDir dir;
  const BinaryResult r = run_binary(dir.path(), "");
  EXPECT_EQ(r.status, 62);
  EXPECT_NE(r.out.find(dialogue_head() + "\r\nEingabe nach Dateiende in Modul QUORVELT"),
            std::string::npos);
}

TEST(BinaryDialogue, LineFeedAloneNeverEndsTheAnswer) {
  TempDir dir;
  dir.write(kImage, sample_image());
  const BinaryResult r = run_binary(dir.path(), "u4c-brit.d64\n");
  EXPECT_EQ(r.status, 62);
  EXPECT_EQ(dir.read(kImage), sample_image());
}

TEST(BinaryDialogue, ControlCByteInterrupts) {
  TempDir dir;
  dir.write(kImage, sample_image());
  const BinaryResult r = run_binary(dir.path(),
                                    "abc\x03"
                                    "def\r");
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.out, dialogue_head() + "*Unterbrochen*");
  EXPECT_EQ(dir.read(kImage), sample_image());
}

TEST(BinaryDialogue, OverlongInputDropsWholeGroupsWithABeepEach) {
  TempDir dir;
  std::string typed;
  for (int i = 0; i < 300; ++i) typed.push_back(static_cast<char>('A' + i % 26));
  const BinaryResult r = run_binary(dir.path(), typed + "\r");
  const std::string line = typed.substr(0, 240) + typed.substr(288, 12);
  EXPECT_EQ(r.out.substr(0, dialogue_head().size() + 3 + line.size() + 2),
            dialogue_head() + "\a\a\a" + line + "\r\n");
  EXPECT_NE(r.status, 0);
}

// The line editor on a pipe.
TEST(LineEditorInTheBinary, EditingBytesOnAPipeShapeTheAnswer) {
  testing::TempDir dir;
  dir.write("u4c-brit.d64", testing::sample_image());
  // A wrong start wiped by Esc, a refused FEh, Right at the end giving a
  // blank, and Left with an overwrite that replaces it.
  const auto result = testing::run_binary(dir.path(),
                                          "wrong\x1B"
                                          "u4c-brit.d6\xFE\x1C\x1D"
                                          "4\r");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, testing::dialogue_head() +
                            "\x07"
                            "u4c-brit.d64\r\n");
  EXPECT_EQ(dir.read("u4c-brit.d64")[73217], 2);
}

TEST(LineEditorInTheBinary, PipeThatEndsBeforeTheLineEndReports62) {
  testing::TempDir dir;
  const auto result = testing::run_binary(dir.path(), "u4c-brit.d64");
  EXPECT_EQ(result.status, 62);
  EXPECT_NE(result.out.find("Eingabe nach Dateiende"), std::string::npos);
  EXPECT_FALSE(dir.exists("u4c-brit.d64"));
}

}  // namespace
}  // namespace quorvelt
