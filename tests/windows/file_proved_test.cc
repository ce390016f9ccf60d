// quorvelt.exe under wine: the file patched is the file proved, a file that
// another program has open for writing or locked is not written, and the
// note shows every name in a visible form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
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

// A rename by another Windows program (hold_file.exe): whether Windows made
// it.
bool renamed_by_windows(const fs::path& from, const fs::path& to) {
  const std::string command = std::string(QUORVELT_LAUNCHER) + " '" +
                              windows_helper("hold_file.exe") + "' rename '" + windows_path(from) +
                              "' '" + windows_path(to) + "' </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The entries in which a folder's snapshot now differs from an earlier one
// ("" where none does).
std::string changes_since(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& now) {
  std::string out;
  for (const auto& [name, content] : before) {
    const auto it = now.find(name);
    if (it == now.end()) {
      out += " " + name + " gone;";
    } else if (it->second != content) {
      out += " " + name + " changed;";
    }
  }
  for (const auto& [name, content] : now)
    if (before.count(name) == 0) out += " " + name + " made;";
  return out;
}

// A snapshot without the pause's own file (run_with_swap), which may stay
// where a rename took it.
std::map<std::string, std::string> without_pause(std::map<std::string, std::string> tree) {
  std::erase_if(tree, [](const auto& entry) { return entry.first.ends_with(".hook"); });
  return tree;
}

// Folders renamed between the proof and the patch.  Windows keeps the
// current folder of a running program from being renamed, and names the
// files of a relative answer by the current folder's path: a Windows
// program's rename of it is refused and the file proved is patched; a
// rename that only wine lets through (one by a Linux program) leaves the
// program without its current folder (68).  A folder that the answer names
// below it may be renamed: the name then leads nowhere (53).  Whatever
// happens, nothing but the file proved is written, made or emptied.
TEST(WindowsFileProved, AFolderRenamedBetweenTheProofAndThePatchLeavesOtherFilesAlone) {
  if (windows_helper("quorvelt_hooked.exe").empty() || windows_helper("hold_file.exe").empty())
    GTEST_SKIP() << "no quorvelt_hooked.exe or hold_file.exe";
  enum class Put { kNone, kLink, kOtherFile, kNothing };
  struct Case {
    const char* what;
    bool grandparent;  // the answer ..\d\u4c-brit.d64 from x\w; else the image in w
    std::function<bool(const fs::path&)> rename;  // whether the rename was made
    bool made;                                    // whether it is
    const char* place;  // the image's name afterwards, where something is put
    Put put;
    int status;
    std::string why;      // the note's reason, for 53
    const char* patched;  // the file patched, for 0
  };
  const auto by_windows = [](const char* from, const char* to) {
    return [=](const fs::path& root) { return renamed_by_windows(root / from, root / to); };
  };
  const auto by_linux = [](const char* from, const char* to) {
    return [=](const fs::path& root) {
      fs::rename(root / from, root / to);
      return true;
    };
  };
  // The working folder renamed by Linux, and a new folder under its old name.
  const auto old_name_new_folder = [](const fs::path& root) {
    fs::rename(root / "w", root / "e");
    fs::create_directory(root / "w");
    return true;
  };
  const Case cases[] = {
      {"a Windows program renames the working folder", false, by_windows("w", "e"), false, nullptr,
       Put::kNone, 0, "", "w/u4c-brit.d64"},
      {"a Windows program renames the folder the answer names", true, by_windows("x/d", "x/e"),
       true, nullptr, Put::kNone, 53, kGone, nullptr},
      {"the working folder renamed by Linux, the file in it", false, by_linux("w", "e"), true,
       nullptr, Put::kNone, 68, "", nullptr},
      {"the working folder renamed by Linux, a link in it", false, by_linux("w", "e"), true,
       "e/u4c-brit.d64", Put::kLink, 68, "", nullptr},
      {"the grandparent renamed by Linux, another file in it", true, by_linux("x", "y"), true,
       "y/d/u4c-brit.d64", Put::kOtherFile, 68, "", nullptr},
      {"a new working folder under the old name, a link in it", false, old_name_new_folder, true,
       "w/u4c-brit.d64", Put::kLink, 53, kChanged, nullptr},
      {"a new working folder under the old name, another file in it", false, old_name_new_folder,
       true, "w/u4c-brit.d64", Put::kOtherFile, 53, kChanged, nullptr},
      {"a new working folder under the old name, nothing in it", false, old_name_new_folder, true,
       "w/u4c-brit.d64", Put::kNothing, 53, kGone, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path root = dir.path();
    const char* working = c.grandparent ? "x/w" : "w";
    const char* image = c.grandparent ? "x/d/u4c-brit.d64" : "w/u4c-brit.d64";
    fs::create_directories(root / working);
    fs::create_directories((root / image).parent_path());
    dir.write(image, sample_image());
    dir.write("victim.d64", std::vector<std::uint8_t>(73218, 0x77));
    std::map<std::string, std::string> after_change;
    const BinaryResult run =
        run_with_swap(root / working, c.grandparent ? "..\\d\\u4c-brit.d64\r" : "\r", [&] {
          EXPECT_EQ(c.rename(root), c.made) << c.what << ": the rename";
          if (c.place != nullptr && fs::exists(root / c.place))
            fs::rename(root / c.place, root / "moved.d64");
          if (c.put == Put::kLink) fs::create_symlink(root / "victim.d64", root / c.place);
          if (c.put == Put::kOtherFile) dir.write(c.place, sample_image());
          after_change = without_pause(snapshot(root));
        });
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    if (c.patched != nullptr) {
      const std::vector<std::uint8_t> patched = testing::patched(sample_image());
      after_change[c.patched] = std::string(patched.begin(), patched.end());
    }
    if (c.status == 53) {
      EXPECT_EQ(run.err,
                note(root / (c.grandparent ? "x/d/u4c-brit.d64" : "w/u4c-brit.d64"), c.why))
          << c.what;
    }
    EXPECT_EQ(changes_since(after_change, without_pause(snapshot(root))), "") << c.what;
  }
}

// Sets or clears the immutable flag of file, which even root may not write
// (wine lets root write a file whatever its permissions); false where the
// file system keeps no such flag, or the test may not set it.
bool set_immutable(const fs::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// A device proved stands for any device and for no file; a file proved
// for no device.  And a file that refuses writing swapped in: the open
// steps down to reading, and that step is held to the proof too.
TEST(WindowsFileProved, ADeviceAFileOrAReadOnlyFileSwappedInIsNotWritten) {
  if (windows_helper("quorvelt_hooked.exe").empty()) GTEST_SKIP() << "no quorvelt_hooked.exe";
  enum class Kind { kNullDevice, kFile, kReadOnlyFile };
  struct Case {
    const char* what;
    Kind at_proof;
    Kind at_patch;
    int status;
  };
  const Case cases[] = {
      {"the null device at both", Kind::kNullDevice, Kind::kNullDevice, 0},
      {"the null device proved, then a file", Kind::kNullDevice, Kind::kFile, 53},
      {"a file proved, then the null device", Kind::kFile, Kind::kNullDevice, 53},
      {"a file proved, then a file that refuses writing", Kind::kFile, Kind::kReadOnlyFile, 53},
  };
  const auto put = [](const fs::path& dir, Kind kind) {
    const fs::path made = dir / "put.tmp";
    if (kind == Kind::kNullDevice) {
      fs::create_symlink("/dev/null", made);
    } else {
      const std::vector<std::uint8_t> bytes = sample_image();
      std::ofstream(made, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(made, dir / kImage);
    return kind != Kind::kReadOnlyFile || set_immutable(dir / kImage, true);
  };
  for (const Case& c : cases) {
    TempDir dir;
    put(dir.path(), c.at_proof);
    std::map<std::string, std::string> after_change;
    bool refusing = true;
    const BinaryResult run = run_with_swap(dir.path(), "\r", [&] {
      refusing = put(dir.path(), c.at_patch);
      after_change = snapshot(dir.path());
    });
    if (c.at_patch == Kind::kReadOnlyFile) {
      set_immutable(dir.path() / kImage, false);  // so that the folder can go
      if (!refusing) {
        std::cout << "skipped: " << c.what << " (needs root and the immutable flag)\n";
        continue;
      }
    }
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(changes_since(after_change, snapshot(dir.path())), "") << c.what;
    if (c.status != 0) {
      EXPECT_EQ(run.err, note(dir.path() / kImage, kChanged)) << c.what;
    }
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
      {"M\xC3\xBCll \xE2\x82\xAC", "M\x81ll \\u20AC"},    // ü in code page 437, € not
      {"bad\xC3x", "bad\\uFFFDx"},                        // no UTF-8: wine's U+FFFD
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
