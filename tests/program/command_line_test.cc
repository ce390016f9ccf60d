// The command line of the built program: --help, --version, and every other
// argument refused before anything is read or opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"

namespace quorvelt {
namespace {

using testing::BinaryOptions;
using testing::BinaryResult;
using testing::dialogue_head;
using testing::run_binary_with;
using testing::sample_image;
using testing::TempDir;

const char* const kImage = "u4c-brit.d64";

// A directory with the default image, and an Enter waiting on standard
// input: a run that starts the dialogue patches the image.
struct Setting {
  TempDir dir;
  std::vector<std::uint8_t> image = sample_image();
  Setting() { dir.write(kImage, image); }

  BinaryResult run(const std::vector<std::string>& arguments) const {
    BinaryOptions options;
    options.arguments = arguments;
    return run_binary_with(dir.path(), "\r", options);
  }

  // The image as it was, and nothing beside it.
  void expect_untouched() const {
    EXPECT_EQ(dir.read(kImage), image);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
  }
};

int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpIsAUsageTextOnStandardOutput) {
  const Setting setting;
  const BinaryResult help = setting.run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: quorvelt [--help | --version]\n")) << help.out;
  EXPECT_NE(help.out.find("asks for the path"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("man quorvelt"), std::string::npos) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n"));
  EXPECT_EQ(help.out.find('\r'), std::string::npos) << "a Linux text, not a DOS one";
  EXPECT_LE(lines(help.out), 24) << "fits on one screen";
  // Long options may be shortened to any prefix that is still unique.
  for (const char* shortened : {"--h", "--hel"}) {
    const BinaryResult r = setting.run({shortened});
    EXPECT_EQ(r.status, 0) << shortened;
    EXPECT_EQ(r.out, help.out) << shortened;
  }
  setting.expect_untouched();
}

TEST(CommandLine, VersionIsTheProjectsVersionAndTheLicence) {
  const Setting setting;
  for (const char* option : {"--version", "--v", "--vers"}) {
    const BinaryResult r = setting.run({option});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.err, "") << option;
    ASSERT_EQ(lines(r.out), 3) << r.out;
    EXPECT_TRUE(r.out.starts_with("quorvelt " QUORVELT_VERSION "\nCopyright (c) 20")) << r.out;
    EXPECT_NE(r.out.find("the quorvelt developers\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MIT licence"), std::string::npos) << r.out;
  }
  setting.expect_untouched();
}

// Anything else is a usage error: one line on standard error naming the
// first argument that does not belong, status 2, no dialogue.
TEST(CommandLine, EveryOtherArgumentIsRefusedWithStatus2) {
  struct Case {
    std::vector<std::string> arguments;
    std::string wrong;
  };
  const std::vector<Case> cases = {
      {{"mine.d64"}, "mine.d64"},          // the path a user tries first
      {{"u4c-brit.d64"}, "u4c-brit.d64"},  // even the default image's name
      {{"--foo"}, "--foo"},
      {{"-h"}, "-h"},  // no short options
      {{"/?"}, "/?"},  // Windows' help; a path here
      {{"-"}, "-"},
      {{""}, ""},
      {{"--help=yes"}, "--help=yes"},
      {{"---help"}, "---help"},
      {{"mine.d64", "extra"}, "mine.d64"},
      {{"--", "--help"}, "--help"},  // after "--" nothing is an option
      {{"mine.d64", "--", "--version"}, "mine.d64"},
      {{"--", "mine.d64"}, "mine.d64"},
  };
  const Setting setting;
  for (const Case& c : cases) {
    const BinaryResult r = setting.run(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(lines(r.err), 1) << shown << r.err;
    EXPECT_TRUE(r.err.starts_with("quorvelt: unexpected argument '" + c.wrong + "'"))
        << shown << r.err;
    EXPECT_NE(r.err.find("quorvelt --help"), std::string::npos) << r.err;
  }
  setting.expect_untouched();
}

// --help or --version anywhere before "--" wins over every other argument,
// the first of them given, as in GNU programs.
TEST(CommandLine, HelpOrVersionAnywhereWinsTheFirstGiven) {
  const Setting setting;
  const std::string help = setting.run({"--help"}).out;
  const std::string version = setting.run({"--version"}).out;
  struct Case {
    std::vector<std::string> arguments;
    const std::string& out;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"--help", "extra"}, help},         {{"mine.d64", "--help"}, help},
      {{"--foo", "--vers", "--help"}, version}, {{"--version", "--help"}, version},
      {{"--help", "--version"}, help},     {{"x", "--h", "--", "y"}, help},
  };
  // clang-format on
  for (const Case& c : cases) {
    const BinaryResult r = setting.run(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(r.status, 0) << shown;
    EXPECT_EQ(r.out, c.out) << shown;
    EXPECT_EQ(r.err, "") << shown;
  }
  setting.expect_untouched();
}

TEST(CommandLine, EndOfOptionsAloneIsTheRunWithoutArguments) {
  const Setting setting;
  const BinaryResult r = setting.run({"--"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue_head() + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(setting.dir.read(kImage)[73217], 2);
}

// "Nothing read, nothing opened": no read of standard input, no look at the
// working directory, no file opened by name there.  (A dynamically linked
// build's loader opens its libraries by absolute path before main.)
TEST(CommandLine, AnsweredWithoutReadingOrOpeningAnything) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"mine.d64"}}) {
    const Setting setting;
    BinaryOptions options;
    options.arguments = arguments;
    const testing::TracedRun run =
        testing::run_traced(setting.dir.path(), "\r", "%file,read,getcwd,getdents64", options);
    if (!run.traced) GTEST_SKIP() << run.why;
    EXPECT_NE(run.result.status, 127) << arguments[0];
    for (const char* call : {"read(0,", "getcwd(", "getdents64(", "O_CREAT", "O_WRONLY", "O_RDWR"})
      EXPECT_EQ(run.trace.find(call), std::string::npos) << arguments[0] << ": " << call << " in\n"
                                                         << run.trace;
    // Every name the program gave to the system is absolute.
    for (std::size_t at = run.trace.find("(\""); at != std::string::npos;
         at = run.trace.find("(\"", at + 1))
      EXPECT_EQ(run.trace[at + 2], '/') << arguments[0] << ":\n" << run.trace;
    for (std::size_t at = run.trace.find("AT_FDCWD, \""); at != std::string::npos;
         at = run.trace.find("AT_FDCWD, \"", at + 1))
      EXPECT_EQ(run.trace[at + 11], '/') << arguments[0] << ":\n" << run.trace;
    EXPECT_EQ(run.trace.find(setting.dir.path().string()), std::string::npos)
        << arguments[0] << ":\n"
        << run.trace;
    setting.expect_untouched();
  }
}

// A help that cannot be written is no success.
TEST(CommandLine, HelpThatCannotBeWrittenFailsWithStatus2) {
  const Setting setting;
  BinaryOptions options;
  options.arguments = {"--help"};
  options.in_child = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) != 1) ::_exit(125);
  };
  const BinaryResult r = run_binary_with(setting.dir.path(), "", options);
  if (r.status == 125) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
  setting.expect_untouched();
}

}  // namespace
}  // namespace quorvelt
