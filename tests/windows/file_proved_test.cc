// quorvelt.exe under wine: the file patched is the file proved, a file that
// another program has open for writing or locked is not written, and the
// note shows every name in a visible form.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"
#include "windows/wine_environment.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;
using testing::BinaryResult;
using testing::run_binary;
using testing::sample_image;
using testing::snapshot;
using testing::TempDir;
using testing::windows_helper;
using testing::windows_path;

const char* const kImage = "u4c-brit.d64";

std::string note(const fs::path& file, const std::string& why) {
  return "quorvelt: " + windows_path(file) + ": " + why + "\r\n";
}

const std::string kChanged =
    "Another file stands under this name since quorvelt checked it (replaced or linked "
    "meanwhile); nothing was written";
const std::string kGone =
    "Gone since quorvelt checked it (moved, renamed or removed meanwhile); nothing was "
    "written or created";

// Runs quorvelt_hooked.exe in dir: it waits between the proof of the file and
// the patch until swap, run by the test meanwhile, has changed the folder.
BinaryResult run_with_swap(const fs::path& dir, const std::string& input,
                           const std::function<void()>& swap) {
  const fs::path hook = dir.parent_path() / (dir.filename().string() + ".hook");
  ::setenv("QUORVELT_HOOK_FILE", windows_path(hook).c_str(), 1);
  std::atomic<bool> swapped{false};
  std::thread changer([&] {
    for (int i = 0; i < 3000 && !fs::exists(hook); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(hook)) return;
    swap();
    swapped = true;
    fs::remove(hook);
  });
  const std::vector<std::string> plain = testing::program_command();
  testing::set_program_command({QUORVELT_LAUNCHER, windows_helper("quorvelt_hooked.exe")});
  BinaryResult result = run_binary(dir, input);
  testing::set_program_command(plain);
  changer.join();
  ::unsetenv("QUORVELT_HOOK_FILE");
  fs::remove(hook);
  EXPECT_TRUE(swapped) << "the program never paused for the swap";
  return result;
}

TEST(WindowsFileProved, ASwapBetweenTheProofAndThePatchWritesNothing) {
  if (windows_helper("quorvelt_hooked.exe").empty()) GTEST_SKIP() << "no quorvelt_hooked.exe";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> swap;
    int status;
    std::string why;  // the note's reason; empty: no note
  };
  const std::vector<std::uint8_t> other(73218, 0x77);
  const Case cases[] = {
      {"nothing changed", [](const fs::path&) {}, 0, ""},
      {"another file renamed over it",
       [&](const fs::path& dir) {
         fs::rename(dir / kImage, dir / "moved.d64");
         fs::rename(dir / "other.d64", dir / kImage);
       },
       53, kChanged},
      {"a link to another file in its place",
       [](const fs::path& dir) {
         fs::rename(dir / kImage, dir / "moved.d64");
         fs::create_symlink(dir / "other.d64", dir / kImage);
       },
       53, kChanged},
      {"removed", [](const fs::path& dir) { fs::rename(dir / kImage, dir / "moved.d64"); }, 53,
       kGone},
      {"a dangling link in its place",
       [](const fs::path& dir) {
         fs::rename(dir / kImage, dir / "moved.d64");
         fs::create_symlink(dir / "planted.d64", dir / kImage);
       },
       53, kGone},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kImage, sample_image());
    dir.write("other.d64", other);
    const BinaryResult run = run_with_swap(dir.path(), "\r", [&] { c.swap(dir.path()); });
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    if (c.status == 0) {
      EXPECT_EQ(dir.read(kImage), testing::patched(sample_image())) << c.what;
      continue;
    }
    EXPECT_EQ(run.err, note(dir.path() / kImage, c.why)) << c.what;
    EXPECT_EQ(dir.read("moved.d64"), sample_image()) << c.what;
    if (dir.exists("other.d64")) {
      EXPECT_EQ(dir.read("other.d64"), other) << c.what;
    } else {
      EXPECT_EQ(dir.read(kImage), other) << c.what;
    }
    EXPECT_FALSE(dir.exists("planted.d64")) << c.what;
  }
}

// The README's route to a long name: a link named as DOS can name it.
TEST(WindowsFileProved, ALinkToTheImageIsPatched) {
  TempDir dir;
  fs::create_directories(dir.path() / "Disk Images");
  dir.write("Disk Images/Ultima IV Britannia.d64", sample_image());
  fs::create_symlink(dir.path() / "Disk Images/Ultima IV Britannia.d64", dir.path() / kImage);
  const BinaryResult run = run_binary(dir.path(), "\r");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("Disk Images/Ultima IV Britannia.d64"), testing::patched(sample_image()));
}

// Another program with the image open, through hold_file.exe, until the
// object goes.
class HeldFile {
 public:
  HeldFile(const std::string& mode, const fs::path& file) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      const std::string helper = windows_helper("hold_file.exe");
      const std::string path = windows_path(file);
      ::execl(QUORVELT_LAUNCHER, QUORVELT_LAUNCHER, helper.c_str(), mode.c_str(), path.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    release_ = in[1];
    std::string said;
    char c;
    while (said.size() < 8 && ::read(out[0], &c, 1) == 1 && c != '\n') said.push_back(c);
    ::close(out[0]);
    held_ = said.starts_with("held");
  }
  ~HeldFile() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST(WindowsFileProved, AFileAnotherProgramHoldsIsNotWritten) {
  if (windows_helper("hold_file.exe").empty()) GTEST_SKIP() << "no hold_file.exe";
  struct Case {
    std::string mode;
    std::string why;
  };
  const Case cases[] = {
      {"writing",
       "Another program has it open for writing, or without sharing (it may be writing the "
       "image now); nothing was written"},
      {"locked",
       "Another program holds a lock on it (it may be writing the image now); nothing was "
       "written"},
      {"alone", "The process cannot access the file because it is being used by another process"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kImage, sample_image());
    BinaryResult run;
    {
      HeldFile other(c.mode, dir.path() / kImage);
      ASSERT_TRUE(other.held()) << c.mode;
      run = run_binary(dir.path(), "\r");
    }
    EXPECT_EQ(run.status, 70) << c.mode;
    EXPECT_EQ(run.err, note(dir.path() / kImage, c.why)) << c.mode;
    EXPECT_EQ(dir.read(kImage), sample_image()) << c.mode;
    // Once the other program has let go, the same run patches it.
    EXPECT_EQ(run_binary(dir.path(), "\r").status, 0) << c.mode;
  }
}

// A name that could act on the terminal, or show another name than the one
// on disk, reaches the note in a visible form, as code page 437 with CR LF
// on a redirected standard error.
TEST(WindowsFileProved, TheNoteShowsHostileNamesVisibly) {
  struct Case {
    std::string folder;  // on disk, UTF-8 or not
    std::string shown;   // in the note, code page 437
  };
  const Case cases[] = {
      {"evil\xE2\x80\xAEgpj.d64", "evil\\u202Egpj.d64"},  // a right-to-left override
      {"M\xC3\xBCll \xE2\x82\xAC", "M\x81ll \\u20AC"},     // ü in code page 437, € not
      {"bad\xC3x", "bad\\uFFFDx"},                          // no UTF-8: wine's U+FFFD
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / c.folder);
    const BinaryResult run = run_binary(dir.path() / c.folder, "nothere.d64\r");
    // Wine gives such a folder a short name of plain letters on some runs
    // and none on others: the file is then not found (53), or the folder
    // has no DOS name (68).  Either note names the folder visibly.
    const std::string folder = "quorvelt: " + windows_path(dir.path()) + "\\" + c.shown;
    if (run.status == 53) {
      EXPECT_EQ(run.err, folder + "\\nothere.d64: The system cannot find the file specified\r\n")
          << c.shown;
    } else {
      EXPECT_EQ(run.status, 68) << c.shown << run.err;
      EXPECT_EQ(run.err.substr(0, folder.size() + 2), folder + ": ") << c.shown;
    }
    for (const char byte : run.err)
      EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\r' || byte == '\n');
  }
}

}  // namespace
}  // namespace quorvelt
