// quorvelt.exe under wine with its standard streams on files and pipes,
// judged by the expectations of the Linux binary's tests: the dialogue's
// bytes, the three bytes and nothing else, the codes of the reports, the
// line on standard error.  Beside them the same answers are given to the
// Linux binary, and both must say the same on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/visible_text.h"
#include "files/path_rules.h"
#include "support/binary_run.h"
#include "support/expected.h"
#include "windows/wine_environment.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;
using testing::BinaryOptions;
using testing::BinaryResult;
using testing::dialogue_head;
using testing::run_binary;
using testing::run_binary_with;
using testing::run_binary_with_files;
using testing::sample_image;
using testing::snapshot;
using testing::TempDir;
using testing::windows_path;

const char* const kImage = "u4c-brit.d64";

std::vector<std::uint8_t> patched() { return testing::patched(sample_image()); }

TEST(WindowsProgram, PatchesOnlyTheThreeBytes) {
  TempDir dir;
  dir.write(kImage, sample_image());
  const BinaryResult r = run_binary_with_files(dir.path(), "\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue_head() + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read(kImage), patched());
}

TEST(WindowsProgram, TypedPathIsWrittenOnceBehindThePromptOnAPipe) {
  TempDir dir;
  dir.write("disk.d64", sample_image());
  const BinaryResult r = run_binary(dir.path(), "  disk.d64 \r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dialogue_head() + "  disk.d64 \r\n");
  EXPECT_EQ(dir.read("disk.d64"), patched());
}

TEST(WindowsProgram, ShortFileGrowsTo73218Bytes) {
  TempDir dir;
  const std::vector<std::uint8_t> before(100, 0x55);
  dir.write(kImage, before);
  EXPECT_EQ(run_binary(dir.path(), "\r").status, 0);
  EXPECT_EQ(dir.read(kImage), testing::patched(before));
}

TEST(WindowsProgram, EndsOfTheInputAsOnLinux) {
  TempDir dir;
  dir.write(kImage, sample_image());
  for (const std::string input : {"", "abc", "u4c-brit.d64\n"}) {
    const BinaryResult ended = run_binary(dir.path(), input);
    EXPECT_EQ(ended.status, 62) << input;
    EXPECT_NE(ended.out.find("\r\nEingabe nach Dateiende in Modul QUORVELT"), std::string::npos)
        << ended.out;
    EXPECT_EQ(ended.err,
              "quorvelt: standard input: It ended before a carriage return ended the answer "
              "(a line feed alone does not end it)\r\n")
        << input;
  }
  const BinaryResult interrupted = run_binary(dir.path(),
                                              "abc\x03"
                                              "def\r");
  EXPECT_EQ(interrupted.status, 130);
  EXPECT_EQ(interrupted.out, dialogue_head() + "*Unterbrochen*");
  EXPECT_EQ(dir.read(kImage), sample_image());
}

struct Tree {
  TempDir dir;
  Tree() {
    fs::create_directories(dir.path() / "Emulation");
    fs::create_directories(dir.path() / "work");
    dir.write("Emulation/U4C-Brit.D64", sample_image());
    dir.write("U4C-Brit.D64", sample_image());
    dir.write("x.d64", sample_image());
    dir.write("notes.txt", {'x'});
    dir.write("m\xc3\xbcll.d64", sample_image());                  // müll.d64
    dir.write("m\xe2\x94\x9c\xe2\x95\x9dll.d64", sample_image());  // m├╝ll.d64
  }
};

// Windows ignores case itself; the typed name goes to it as it is, and the
// file typed is the file patched even where another one shares its 8.3
// form.
TEST(WindowsProgram, AnswersReachTheFileTyped) {
  struct Case {
    std::vector<std::string> files;
    std::string answer;
    std::string run_in;
    std::string patched;
  };
  // clang-format off
  const Case cases[] = {
      {{"U4C-Brit.D64"}, "u4c-brit.d64", "", "U4C-Brit.D64"},
      {{"U4C-Brit.D64"}, "", "", "U4C-Brit.D64"},
      {{"Emulation/U4C-Brit.D64"}, "EMULATION/U4C-BRIT.D64", "", "Emulation/U4C-Brit.D64"},
      {{"x.d64", "work/y.d64"}, "..\\x.d64", "work", "x.d64"},
      {{"Emulation/U4C-Brit.D64", "work/y"}, "..\\emulation\\.\\u4c-brit.d64", "work",
       "Emulation/U4C-Brit.D64"},
      // Twins that the cut to 8.3 makes one name.
      {{"u4c-brit.d64", "u4c-brit.d64_copy"}, "u4c-brit.d64_copy", "", "u4c-brit.d64_copy"},
      {{"u4c-brit.d64", "u4c-brit.d64_copy"}, "u4c-brit.d64", "", "u4c-brit.d64"},
      {{"u4c-britannia", "u4c-brit.ann"}, "u4c-britannia", "", "u4c-britannia"},
      {{"u4c-britannia", "u4c-brit.ann"}, "U4C-BRIT.ANN", "", "u4c-brit.ann"},
      {{"Disk Images/u4c-brit.d64", "Disk Images Backup/u4c-brit.d64"},
       "Disk Images Backup\\u4c-brit.d64", "", "Disk Images Backup/u4c-brit.d64"},
      {{"Disk Images/u4c-brit.d64", "Disk Images Backup/u4c-brit.d64"},
       "disk images/u4c-brit.d64", "", "Disk Images/u4c-brit.d64"},
      // An answer in UTF-8 (PowerShell 7 pipes it): read so where only that
      // reading finds the file.
      {{"m\xc3\xbcll.d64"}, "m\xc3\xbcll.d64", "", "m\xc3\xbcll.d64"},
      {{"m\xc3\xbcll.d64"}, "m\x81ll.d64", "", "m\xc3\xbcll.d64"},
      // A folder with a non-ASCII letter, typed in code page 437.
      {{"j\xc3\xbcrgen/u4c-brit.d64", "jurgen/u4c-brit.d64"}, "j\x81rgen\\u4c-brit.d64", "",
       "j\xc3\xbcrgen/u4c-brit.d64"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& file : c.files) {
      fs::create_directories((dir.path() / file).parent_path());
      dir.write(file, sample_image());
    }
    fs::create_directories(dir.path() / c.run_in);
    auto expected = snapshot(dir.path());
    const auto bytes = patched();
    expected[c.patched].assign(bytes.begin(), bytes.end());
    const BinaryResult run = run_binary(dir.path() / c.run_in, c.answer + "\r");
    EXPECT_EQ(run.status, 0) << c.answer << "\n" << run.out;
    EXPECT_EQ(run.err, "") << c.answer;
    EXPECT_EQ(snapshot(dir.path()), expected) << c.answer;
  }
}

// The short name that wine gives the entry long in dir, as its command
// shell's "dir /x" shows it ("ULTI~BBQ.D64": wine's are hashed, not ~1).
std::string short_name_of(const fs::path& dir, const std::string& long_name) {
  const std::string command =
      "cd '" + dir.string() + "' && " QUORVELT_LAUNCHER " cmd /c dir /x </dev/null 2>/dev/null";
  std::string listing;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      listing.append(buffer, n);
    ::pclose(pipe);
  }
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.ends_with(" " + long_name)) continue;
    std::istringstream words(line.substr(0, line.size() - long_name.size()));
    std::string word;
    std::string last;
    while (words >> word) last = word;
    return last;
  }
  return "";
}

// Drive C: of the wine prefix beside Z: (the Linux root, the current drive):
// a path on it, absolute or from its own current directory (its root, as
// nothing set another), reaches the file there.
TEST(WindowsProgram, AnotherDriveAndItsCurrentDirectory) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) GTEST_SKIP() << "no WINEPREFIX: drive C: is not known here";
  TempDir elsewhere;  // where the program runs: drive Z:
  for (const std::string answer : {"c:\\@\\u4c-brit.d64", "C:@\\U4C-BRIT.D64"}) {
    const fs::path folder = fs::path(prefix) / "drive_c" / elsewhere.path().filename();
    fs::create_directories(folder);
    {
      std::ofstream out(folder / "u4c-brit.d64", std::ios::binary);
      const auto image = sample_image();
      out.write(reinterpret_cast<const char*>(image.data()),
                static_cast<std::streamsize>(image.size()));
    }
    std::string typed = answer;
    typed.replace(typed.find('@'), 1, elsewhere.path().filename().string());
    const BinaryResult run = run_binary(elsewhere.path(), typed + "\r");
    EXPECT_EQ(run.status, 0) << typed << "\n" << run.out << run.err;
    std::ifstream in(folder / "u4c-brit.d64", std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(after, patched()) << typed;
    fs::remove_all(folder);
  }
}

// A long name that the DOS rules refuse reaches its file by its short name.
TEST(WindowsProgram, ShortNameReachesTheFileOfALongName) {
  TempDir dir;
  const std::string long_name = "Ultima IV britannia.d64";
  dir.write(long_name, sample_image());
  dir.write("Ultima IV britannia copy.d64", sample_image());
  const std::string short_name = short_name_of(dir.path(), long_name);
  ASSERT_NE(short_name.find('~'), std::string::npos) << "no short name: '" << short_name << "'";
  auto expected = snapshot(dir.path());
  const auto bytes = patched();
  expected[long_name].assign(bytes.begin(), bytes.end());
  const BinaryResult run = run_binary(dir.path(), short_name + "\r");
  EXPECT_EQ(run.status, 0) << short_name << "\n" << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(dir.path()), expected) << short_name;
}

// A working folder whose long path leaves no room for a name under the DOS
// rules reaches them by its short form, as a DOS program on Windows sees it.
TEST(WindowsProgram, ALongWorkingFolderIsSeenByItsShortForm) {
  TempDir dir;
  const std::string folder =
      "A folder with a long name/Another folder with a long name/Yet another long folder name/"
      "And one more folder";
  ASSERT_GT(windows_path(dir.path() / folder).size(), 120u);
  fs::create_directories(dir.path() / folder);
  dir.write(folder + "/" + kImage, sample_image());
  const BinaryResult run = run_binary(dir.path() / folder, "\r");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read(folder + "/" + kImage), patched());
}

// The folder as a DOS program on Windows sees it: wine's short form, from
// its command shell ("Z:\\TMP\\QUOR~H1T").
std::string short_form_of(const fs::path& dir) {
  const std::string command = "cd '" + dir.string() +
                              "' && " QUORVELT_LAUNCHER
                              " cmd /c 'for %I in (.) do @echo %~sI' </dev/null 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Folders of DOS names made below dir, so that the DOS path of the last
// one, below its drive's root, is length characters long; its path from
// dir.  The first is measured: wine's shell gives the short form of every
// component above the one it stands in, not of that one itself.
std::string folders_to_length(const fs::path& dir, std::size_t length) {
  const std::string first = "ABCDEFGH";
  fs::create_directories(dir / first);
  const std::string from_root = short_form_of(dir / first).substr(3);  // behind "Z:\\"
  if (from_root.size() + 5 > length) return "";
  std::size_t left = length - from_root.size();
  std::string folders = first + "/";
  for (; left > 13; left -= 9) folders += first + "/";
  // The last one takes the rest: 4 to 12 characters, 8.3 where more than 8.
  const std::size_t name = left - 1;
  folders += name <= 8 ? std::string(name, 'L') : std::string(name - 4, 'L') + ".EXT";
  fs::create_directories(dir / folders);
  return folders;
}

// A working folder of DOS names leaves room for a file's name of 8.3
// characters up to a DOS path of 113 characters below the root: the drive,
// the 113, a backslash and the 12 make the 129 of a DOS path.  There the
// image is patched, or said to be missing.  One character more, and the
// image's path is too long.
TEST(WindowsProgram, TheWorkingFolderLeavesRoomForAFileNameUpTo113Characters) {
  struct Case {
    std::size_t length;
    bool image;
    int status;
    std::string why;  // the note's reason, for the image's path; empty: no note
  };
  const std::string too_long =
      "Longer than the 129 characters of a DOS path with the current folder in front; run "
      "quorvelt from a folder with a shorter path";
  const Case cases[] = {
      {113, true, 0, ""},
      {113, false, 53, "The system cannot find the file specified"},
      {114, true, 64, too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.length << " characters, the image " << (c.image ? "there" : "missing"));
    TempDir dir;
    const std::string folder = folders_to_length(dir.path(), c.length);
    ASSERT_NE(folder, "") << "the temporary folder's path is too long";
    const fs::path here = dir.path() / folder;
    if (c.image) dir.write(folder + "/" + kImage, sample_image());
    const BinaryResult run = run_binary(here, "\r");
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.why.empty()) {
      EXPECT_EQ(run.err, "");
    } else if (c.length == 114) {
      EXPECT_EQ(run.err, "quorvelt: .\\" + std::string(kImage) + ": " + c.why + "\r\n");
    } else {
      EXPECT_EQ(run.err, "quorvelt: " + windows_path(here / kImage) + ": " + c.why + "\r\n");
    }
    if (c.status == 0) {
      EXPECT_EQ(dir.read(folder + "/" + kImage), patched());
    } else if (c.image) {
      EXPECT_EQ(dir.read(folder + "/" + kImage), sample_image());
    }
  }
}

// Refused answers touch nothing; a report about the path says on standard
// error which path Windows was given and what it answered.
TEST(WindowsProgram, RefusedAnswersTouchNothingAndPathReportsSayWhy) {
  struct Case {
    std::string answer;
    int status;
    std::string err;  // behind "quorvelt: "; "@" stands for the directory
  };
  const std::string short_name = "; type its short name, which dir /x shows, or rename it\n";
  std::string deep;
  for (int i = 0; i < 14; ++i) deep += "abcdefgh\\";
  deep += "x.d64";
  const Case cases[] = {
      {"*.d64", 64, "*.d64: * and ? cannot name the image\n"},
      {"a;b", 64, "a;b: Not a DOS name (; may not stand in one)" + short_name},
      {"u4c-britannia.d64", 64,
       "u4c-britannia.d64: Not a DOS name (8 characters, a dot and 3 more at most)" + short_name},
      {"Ultima IV - Britannia.d64", 64,
       "Ultima IV - Britannia.d64: Not a DOS name (8 characters, a dot and 3 more at most)" +
           short_name},
      {"\\..", 64, "\\..: .. would rise above the root\n"},
      {deep, 64,
       deep + ": Longer than the 129 characters of a DOS path with the current folder in "
              "front; run quorvelt from a folder with a shorter path\n"},
      {"nul", 0, ""},
      // The typed bytes name one file read as code page 437 ("├╝") and another
      // read as UTF-8 ("ü"): a tie, which opens nothing.
      {"m\xc3\xbcll.d64", 53,
       "@\\m\xe2\x94\x9c\xe2\x95\x9dll.d64: Two files answer to this name, one with the typed "
       "bytes read as code page 437 and one read as UTF-8; nothing was opened (rename one of "
       "them)\n"},
      // Windows' own device names, in any folder and with any extension.
      {"emulation\\NUL.d64", 0, ""},
      {"con", 68,
       "CON: The console of Windows (in any folder, with any extension), and this run has "
       "no console; name the image otherwise\n"},
      {"Lpt9 .txt", 68,
       "LPT9: A device name of Windows (in any folder, with any extension), and this machine "
       "has no such device; name the image otherwise\n"},
      // These two name the console in any folder, with any extension (as
      // wine resolves them), yet no device above: without a console the
      // open fails, which is a file not found.
      {"CONIN$", 53,
       "\\\\.\\CONIN$: The handle is invalid (a device name of Windows, in any folder and "
       "with any extension; name the image otherwise)\n"},
      {"conout$.d64", 53,
       "\\\\.\\conout$: The handle is invalid (a device name of Windows, in any folder and "
       "with any extension; name the image otherwise)\n"},
      // The run time's device names.
      {"kybd:", 54,
       "kybd:: A device of DOS (the keyboard), not a file: no device can be "
       "patched; type the path of the image\n"},
      {"LPT1:", 54,
       "LPT1:: A device of DOS (a printer port), not a file: no device can be "
       "patched; type the path of the image\n"},
      {"PIPE:", 68,
       "PIPE:: A device name of DOS with no device behind it here, not a file; "
       "type the path of the image\n"},
      {"q:x", 68, "Q:: The system cannot find the drive specified\n"},
      {"q:\\x", 76, "Q:\\x: The system cannot find the drive specified\n"},
      {"emulation", 75, "@\\emulation: Access is denied\n"},
      {"missing\\x.d64", 76, "@\\missing\\x.d64: The system cannot find the path specified\n"},
      {"nothere.d64", 53, "@\\nothere.d64: The system cannot find the file specified\n"},
      {"emulation\\nothere.d64", 53,
       "@\\emulation\\nothere.d64: The system cannot find the file specified\n"},
      {"notes.txt\\x", 76, "@\\notes.txt\\x: The system cannot find the path specified\n"},
  };
  for (const Case& c : cases) {
    Tree tree;
    const auto before = snapshot(tree.dir.path());
    const BinaryResult run = run_binary(tree.dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, c.status) << c.answer << "\n" << run.out;
    std::string err = c.err;
    if (!err.empty() && err[0] == '@') err = windows_path(tree.dir.path()) + err.substr(1);
    // A redirected standard error is code page 437 with CR LF, as every
    // stream.
    EXPECT_EQ(run.err, err.empty() ? "" : cp437_text_of_utf8("quorvelt: " + err)) << c.answer;
    EXPECT_EQ(snapshot(tree.dir.path()), before) << c.answer;
  }
}

// The same answers to both builds: the same bytes on standard output, the
// same exit status, the same files afterwards.
TEST(WindowsProgram, SaysWhatTheLinuxBinarySays) {
  // clang-format off
  const std::vector<std::string> answers = {
      "\r", "u4c-brit.d64\r", "x.d64\r", "nothere.d64\r", "missing\\x.d64\r", "a;b\r",
      "emulation\r", "q:x\r", "\x1b" "x.d64\r", "u4c-brit.d6\xfe\x1c\x1d" "4\r",
      "abc\x03", "", "x.d64\n", std::string(300, 'A') + "\r",
  };
  // clang-format on
  const std::vector<std::string> windows = testing::program_command();
  // Both in folders of a short path, whatever TMPDIR: a Linux folder has no
  // short form to shorten a long one, as Windows does (see above).
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string saved = tmpdir != nullptr ? tmpdir : "";
  ::setenv("TMPDIR", "/tmp", 1);
  for (const std::string& answer : answers) {
    Tree on_windows;
    Tree on_linux;
    testing::set_program_command({QUORVELT_LINUX_BINARY});
    const BinaryResult linux_run = run_binary(on_linux.dir.path(), answer);
    testing::set_program_command(windows);
    const BinaryResult windows_run = run_binary(on_windows.dir.path(), answer);
    EXPECT_EQ(windows_run.status, linux_run.status) << answer;
    EXPECT_EQ(windows_run.out, linux_run.out) << answer;
    EXPECT_EQ(snapshot(on_windows.dir.path()), snapshot(on_linux.dir.path())) << answer;
  }
  if (tmpdir != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// The path behind a prompt on standard output, as the line echoes it.
std::string answer_in(const std::string& out) {
  const std::string head = dialogue_head();
  if (!out.starts_with(head)) return "<no dialogue>";
  return out.substr(head.size(), out.find("\r\n", head.size()) - head.size());
}

// A file dropped on quorvelt.exe, or its path given behind it in a console:
// the answer begins with its full path, the long form where it keeps the
// rules, else the short one, as though typed; what is read next goes on
// from there.  A comma is one of the characters that a DOS name cannot
// hold, so a name with one is there by its short form.
TEST(WindowsProgram, DroppedPathBeginsTheAnswer) {
  struct Case {
    const char* argument;
    const char* input;
    const char* patched_file;  // none: the answer is not the dropped path
    bool long_form;            // the answer is the long form (where the
                               // folder's own path keeps the rules)
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"u4c-brit.d64",             "\r",      "u4c-brit.d64",              true},
      {"sub\\..\\u4c-brit.d64",    "\r",      "u4c-brit.d64",              true},
      {"ultima-four-britannia.d64", "\r",     "ultima-four-britannia.d64", false},
      {"a,b.d64",                  "\r",      "a,b.d64",                   false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : {kImage, "ultima-four-britannia.d64", "a,b.d64"})
      dir.write(name, sample_image());
    BinaryOptions options;
    options.arguments = {c.argument};
    const BinaryResult r = run_binary_with(dir.path(), c.input, options);
    EXPECT_EQ(r.status, 0) << c.argument << r.err;
    EXPECT_EQ(r.err, "") << c.argument;
    const std::string answer = answer_in(r.out);
    const std::string full = windows_path(dir.path()) + "\\" + c.patched_file;
    if (c.long_form && !broken_path_rule(full)) {
      EXPECT_EQ(answer, full) << c.argument;
    } else {
      // The short form throughout (a long TMPDIR breaks the rules too).
      if (!c.long_form) {
        EXPECT_EQ(answer.find(c.patched_file), std::string::npos) << answer;
      }
      EXPECT_EQ(answer.find(','), std::string::npos) << answer;
      EXPECT_EQ(answer.substr(0, 2), "Z:") << answer;
    }
    // That file, and no other.
    for (const char* name : {kImage, "ultima-four-britannia.d64", "a,b.d64"})
      EXPECT_EQ(dir.read(name), name == std::string(c.patched_file) ? patched() : sample_image())
          << c.argument << " " << name;
  }
  // What is read next goes on behind it: a folder given, the name typed.
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  dir.write("sub/disk.d64", sample_image());
  BinaryOptions options;
  options.arguments = {"sub"};
  const BinaryResult r = run_binary_with(dir.path(), "\\disk.d64\r", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(answer_in(r.out).ends_with("\\disk.d64")) << r.out;
  EXPECT_EQ(dir.read("sub/disk.d64"), patched());
}

// A path that cannot begin the answer leaves it empty, and the English
// line at the end of a failed run says why, in front of the run's own.  An
// argument that no Windows name holds is a wrong one.
TEST(WindowsProgram, ArgumentsThatCannotBeTheAnswer) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string lead;  // the first line on standard error
  };
  TempDir dir;
  dir.write(kImage, sample_image());
  const std::string here = windows_path(dir.path());
  const std::string empty = ": Not put in the answer, which begins empty: ";
  // clang-format off
  const std::vector<Case> cases = {
      {{"not-there-at-all.d64"}, 53,
       "quorvelt: " + here + "\\not-there-at-all.d64" + empty +
       "The system cannot find the file specified"},
      {{"\\\\nas\\games\\u4c-brit.d64"}, 53,
       "quorvelt: \\\\nas\\games\\u4c-brit.d64" + empty + "A network path, which a DOS path "
       "cannot name; map its share to a free drive letter (net use N: \\\\nas\\games) and name "
       "the file on that drive (N:\\u4c-brit.d64)"},
      {{"a.d64", "b.d64"}, 53,
       "quorvelt: 2 files given, and quorvelt patches one at a time; the answer begins empty: "
       "drop one file on it, or give its path"},
      {{"*.d64"}, 2, "quorvelt: unexpected argument '*.d64' (see quorvelt --help)"},
      {{"a.d64", "-x"}, 2, "quorvelt: unexpected argument '-x' (see quorvelt --help)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    BinaryOptions options;
    options.arguments = c.arguments;
    const BinaryResult r = run_binary_with(dir.path(), "abc\r", options);
    EXPECT_EQ(r.status, c.status) << c.arguments[0];
    EXPECT_EQ(r.err.substr(0, r.err.find("\r\n")), c.lead) << c.arguments[0];
    if (c.status == 53) {
      EXPECT_EQ(answer_in(r.out), "abc") << r.out;
      EXPECT_NE(r.err.find("\r\nquorvelt: " + here + "\\abc: The system cannot find the file"),
                std::string::npos)
          << r.err;
    }
    EXPECT_EQ(dir.read(kImage), sample_image());
  }
}

// A network path is taken by the path rules as a folder of the current
// drive; the note says what to do instead, and nothing on C: is opened.
TEST(WindowsProgram, NetworkPathAnswerAdvisesADriveLetter) {
  TempDir dir;
  dir.write(kImage, sample_image());
  const BinaryResult r = run_binary(dir.path(), "\\\\nas\\games\\u4c-brit.d64\r");
  EXPECT_EQ(r.status, 76);
  EXPECT_EQ(r.err,
            "quorvelt: \\\\nas\\games\\u4c-brit.d64: A network path, which a DOS path cannot "
            "name; map its share to a free drive letter (net use N: \\\\nas\\games) and name the "
            "file on that drive (N:\\u4c-brit.d64)\r\n");
  EXPECT_EQ(dir.read(kImage), sample_image());
}

// What Windows' own tools write as an answer file: Notepad's "UTF-8 with
// BOM" and PowerShell 5.1's Set-Content (a UTF-8 byte order mark), and
// PowerShell 5.1's > and Notepad's "Unicode" (UTF-16 LE behind its mark),
// read as the plain file would be: UTF-16 as the bytes that typing it
// gives, a character that code page 437 lacks dropped as typed.
TEST(WindowsProgram, AnswerFilesAsWindowsWritesThem) {
  const auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  };
  struct Case {
    std::string plain;  // the answer as its bytes (code page 437)
    std::string utf8_bom;
    std::string utf16;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"u4c-brit.d64\r\n", "\xEF\xBB\xBFu4c-brit.d64\r\n", utf16(u"u4c-brit.d64\r\n")},
      {"\r\n",             "\xEF\xBB\xBF\r\n",             utf16(u"\r\n")},
      {"d\x81r.d64\r\n",   "",                             utf16(u"d\u00fcr.d64\r\n")},
      {"u4c-brit.d64\r\n", "",                             utf16(u"u4c-\u20acbrit.d64\r\n")},
      {"missing\r\n",      "\xEF\xBB\xBFmissing\r\n",      utf16(u"missing\r\n")},
      {"u4c-brit.d64",     "\xEF\xBB\xBFu4c-brit.d64",     utf16(u"u4c-brit.d64")},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<BinaryResult> runs;
    std::vector<std::map<std::string, std::string>> trees;
    for (const std::string& input : {c.plain, c.utf8_bom, c.utf16}) {
      if (input.empty()) continue;
      for (const bool on_files : {true, false}) {
        TempDir dir;
        dir.write(kImage, sample_image());
        dir.write("d\xC3\xBCr.d64", sample_image());
        runs.push_back(on_files ? run_binary_with_files(dir.path(), input)
                                : run_binary(dir.path(), input));
        trees.push_back(snapshot(dir.path()));
      }
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].status, runs[0].status) << c.plain << " " << i;
      EXPECT_EQ(runs[i].out, runs[0].out) << c.plain << " " << i;
      EXPECT_EQ(trees[i], trees[0]) << c.plain << " " << i;
    }
  }
}

TEST(WindowsProgram, CommandLineAnswersAsOnLinux) {
  // "--" alone runs the dialogue, whose bytes are code page 437 on both.  A
  // path is no wrong argument here (DroppedPathBeginsTheAnswer).
  const std::vector<std::vector<std::string>> command_lines = {
      {"--help"}, {"--version"}, {"--vers"}, {"--"}, {"-x"}, {"--help", "x"},
  };
  const std::vector<std::string> windows = testing::program_command();
  for (const std::vector<std::string>& arguments : command_lines) {
    TempDir dir;
    dir.write(kImage, sample_image());
    BinaryOptions options;
    options.arguments = arguments;
    testing::set_program_command({QUORVELT_LINUX_BINARY});
    const BinaryResult linux_run = run_binary_with(dir.path(), "", options);
    testing::set_program_command(windows);
    const BinaryResult windows_run = run_binary_with(dir.path(), "", options);
    // The same texts, as a Windows user reads them on redirected streams.
    EXPECT_EQ(windows_run.status, linux_run.status) << arguments[0];
    std::string expected_out = linux_run.out;
    if (arguments[0] == "--help") {
      // The help names the manual of each system, Windows' own path and
      // Windows' own way to ask for help.
      for (const auto& [linux_words, windows_words] :
           std::vector<std::pair<std::string, std::string>>{
               {"man quorvelt", "quorvelt-manual.txt, beside quorvelt.exe"},
               {"./u4c-brit.d64 in the current directory", ".\\u4c-brit.d64 in the current folder"},
               {"[--help |", "[/? | --help |"},
               {"  --help     show", "  /?, --help   show"},
               {"  --version  show", "  --version    show"}}) {
        const std::size_t at = expected_out.find(linux_words);
        ASSERT_NE(at, std::string::npos) << linux_words;
        expected_out.replace(at, linux_words.size(), windows_words);
      }
    }
    EXPECT_EQ(windows_run.out,
              arguments[0] == "--" ? expected_out : cp437_text_of_utf8(expected_out))
        << arguments[0];
    EXPECT_EQ(windows_run.err, cp437_text_of_utf8(linux_run.err)) << arguments[0];
  }
}

// /? is how Windows asks a program for its help: the help of --help, with
// status 0, wherever it stands before "--".  Typed as the answer it is a
// path like any other.
TEST(WindowsProgram, SlashQuestionMarkIsTheHelp) {
  TempDir dir;
  dir.write(kImage, sample_image());
  BinaryOptions options;
  options.arguments = {"--help"};
  const BinaryResult help = run_binary_with(dir.path(), "", options);
  ASSERT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quorvelt [/? | --help | --version]\r\n")) << help.out;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/?"}, {"image.d64", "/?"}, {"/?", "--version"}}) {
    options.arguments = arguments;
    const BinaryResult r = run_binary_with(dir.path(), "\r", options);
    EXPECT_EQ(r.status, 0) << arguments.size();
    EXPECT_EQ(r.out, help.out) << arguments.size();
    EXPECT_EQ(r.err, "");
  }
  // After "--" it is no option; other spellings are no help.
  for (const char* argument : {"/?x", "/h", "//?"}) {
    options.arguments = {argument};
    const BinaryResult r = run_binary_with(dir.path(), "\r", options);
    EXPECT_EQ(r.status, 2) << argument;
    EXPECT_EQ(r.out, "") << argument;
  }
  options.arguments = {"--", "/?"};
  const BinaryResult after_end = run_binary_with(dir.path(), "\r", options);
  EXPECT_EQ(after_end.status, 2);
  EXPECT_TRUE(after_end.err.starts_with("quorvelt: unexpected argument '/?'")) << after_end.err;
  const BinaryResult answered = run_binary(dir.path(), "/?\r");
  EXPECT_EQ(answered.status, 64);
  EXPECT_EQ(answered.out.find("Usage"), std::string::npos) << answered.out;
  EXPECT_EQ(dir.read(kImage), sample_image());
}

}  // namespace
}  // namespace quorvelt
