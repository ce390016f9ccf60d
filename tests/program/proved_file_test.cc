// The three bytes land in the file that the user named and the open for
// input proved, or nowhere: not in a backup that the DOS form of the name
// would reach, not in a file swapped in between the proof and the patch,
// not in a file that another program holds a lock on; and the note on
// standard error shows the name as it is on disk, safely.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"

namespace quorvelt {
namespace {

namespace fs = std::filesystem;
using testing::BinaryResult;
using testing::snapshot;
using testing::TempDir;

constexpr const char* kImage = "u4c-brit.d64";

std::vector<std::uint8_t> image() { return testing::sample_image(); }
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The entries in which a folder's snapshot now differs from an earlier one,
// by name ("" where none does).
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

// ------------------------------------------------------------- backups

// A name that the 8.3 cut shortens is reached only by itself, never by the
// shorter name it was cut to.
TEST(ProvedFile, BackupsAndLongNamesAreNeverReachedByTheirCut) {
  struct Case {
    std::string file;
    std::string answer;
    std::string err;
  };
  const std::string missing_image = "quorvelt: u4c-brit.d64: No such file\n";
  const Case cases[] = {
      {"u4c-brit.d64_orig", "", missing_image},
      {"u4c-brit.d64~", "", missing_image},
      {"u4c-brit.d64-backup", "", missing_image},
      {"u4c-brit.d64 (copy)", "", missing_image},
      {"U4C-BRIT.D64.bak", "", missing_image},
      {"verylongfilename", "verylong.fil", "quorvelt: verylong.fil: No such file\n"},
      {"Emulation/u4c-brit.d64", "emulatio.n\\u4c-brit.d64",
       "quorvelt: emulatio.n: No such directory\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories((dir.path() / c.file).parent_path());
    dir.write(c.file, image());
    const auto before = snapshot(dir.path());
    const BinaryResult run = testing::run_binary(dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, c.file.find('/') == std::string::npos ? 53 : 76) << c.file;
    EXPECT_EQ(snapshot(dir.path()), before) << c.file;
    EXPECT_EQ(run.err, c.err) << c.file;
  }
}

// A folder reached through a symbolic link by the case of its name.
TEST(ProvedFile, LinkedFolderFoundWhenCaseIsIgnoredIsPatchedThrough) {
  TempDir dir;
  fs::create_directories(dir.path() / "store/u4");
  dir.write("store/u4/u4c-brit.d64", image());
  fs::create_directory_symlink("store/u4", dir.path() / "Games");
  const BinaryResult run = testing::run_binary(dir.path(), "games\\u4c-brit.d64\r");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("store/u4/u4c-brit.d64"), testing::patched(image()));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "Games"));
}

// ------------------------------------------- a swap between the two opens

// The folder as it stands when the patch's open comes, made by change
// from a folder holding the image and other.d64.  Whatever it is, either
// the image proved is patched in place or nothing changes, no file is made
// and the run says why.
TEST(ProvedFile, NameSwappedBetweenProofAndPatchWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const auto link_over_image = [](const fs::path& dir, const char* target) {
    fs::create_symlink(target, dir / "link.tmp");
    fs::rename(dir / "link.tmp", dir / kImage);
  };
  const Case cases[] = {
      {"a link to another file renamed over the image",
       [&](const fs::path& d) { link_over_image(d, "other.d64"); }},
      {"a dangling link in the image's place",
       [&](const fs::path& d) { link_over_image(d, "made-by-quorvelt.d64"); }},
      {"a dangling link to a folder outside",
       [&](const fs::path& d) { link_over_image(d, "/nonexistent-folder/file.d64"); }},
      {"the image removed", [](const fs::path& d) { fs::remove(d / kImage); }},
      {"the image removed, then a link to another file planted",
       [&](const fs::path& d) {
         fs::remove(d / kImage);
         fs::create_symlink("other.d64", d / kImage);
       }},
      {"a copy of the image renamed over it",
       [](const fs::path& d) {
         fs::copy_file(d / kImage, d / "copy.tmp");
         fs::rename(d / "copy.tmp", d / kImage);
       }},
      {"the image moved away and another file moved in",
       [](const fs::path& d) {
         fs::rename(d / kImage, d / "moved.d64");
         fs::rename(d / "other.d64", d / kImage);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kImage, image());
    dir.write("other.d64", bytes_of("another file, not to be written\n"));
    bool changed = false;
    std::map<std::string, std::string> after_change;
    const BinaryResult run = testing::run_changed_before_patch(dir.path(), "\r", [&] {
      c.change(dir.path());
      after_change = snapshot(dir.path());
      changed = true;
    });
    ASSERT_TRUE(changed) << c.what << ": the program never came to the patch\n" << run.err;
    EXPECT_EQ(run.status, 53) << c.what << "\n" << run.err;
    EXPECT_EQ(snapshot(dir.path()), after_change) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "made-by-quorvelt.d64")) << c.what;
    EXPECT_TRUE(contains(run.err, "quorvelt: u4c-brit.d64: ") &&
                (contains(run.err, "since quorvelt checked it")))
        << c.what << ": " << run.err;
  }
}

// The controls: nothing changed, or the image behind a link that stays.
TEST(ProvedFile, UnchangedNameOrLinkIsPatchedAfterThePause) {
  {
    TempDir dir;
    dir.write(kImage, image());
    const BinaryResult run = testing::run_changed_before_patch(dir.path(), "\r", [] {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read(kImage), testing::patched(image()));
  }
  {
    TempDir dir;
    dir.write("Ultima IV - Britannia.d64", image());
    fs::create_symlink("Ultima IV - Britannia.d64", dir.path() / kImage);
    const BinaryResult run = testing::run_changed_before_patch(dir.path(), "\r", [] {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("Ultima IV - Britannia.d64"), testing::patched(image()));
  }
}

// A folder renamed between the proof and the patch: the path of the patch is
// built again from the working directory's name, which has changed, and
// what now stands under the name may be anything.  Only the file proved is
// ever written: where it is still under the name (the folder renamed with
// it), it is patched; anything else under the name (a link, another file)
// or nothing ends the run with 53 and the note, and nothing is written,
// made or emptied anywhere.
TEST(ProvedFile, FolderRenamedBetweenProofAndPatchWritesOnlyTheFileProved) {
  struct Layout {
    const char* working;  // the working directory, below the test's folder
    const char* image;    // where the image is
    const char* answer;
    const char* noted;  // the image's host path as the note shows it
  };
  // The working directory itself; the grandparent of a relative answer,
  // which holds the working directory too.
  const Layout working{"w", "w/u4c-brit.d64", "", "u4c-brit.d64"};
  const Layout grandparent{"x/w", "x/d/u4c-brit.d64", "..\\d\\u4c-brit.d64", "../d/u4c-brit.d64"};
  enum class Put { kFileStays, kLink, kOtherFile, kNothing };
  struct Case {
    const char* what;
    const Layout& layout;
    std::pair<const char*, const char*> renamed;  // from, to
    Put put;              // what stands under the name in the renamed folder
    const char* patched;  // where the file proved is now, when it stays
  };
  // clang-format off
  const Case cases[] = {
      {"the working directory renamed with the file", working, {"w", "e"}, Put::kFileStays,
       "e/u4c-brit.d64"},
      {"the working directory renamed, a link to another file in it", working, {"w", "e"},
       Put::kLink, nullptr},
      {"the working directory renamed, another file in it", working, {"w", "e"},
       Put::kOtherFile, nullptr},
      {"the working directory renamed, nothing in it", working, {"w", "e"}, Put::kNothing,
       nullptr},
      {"the grandparent renamed with the file", grandparent, {"x", "y"}, Put::kFileStays,
       "y/d/u4c-brit.d64"},
      {"the grandparent renamed, a link to another file", grandparent, {"x", "y"}, Put::kLink,
       nullptr},
      {"the grandparent renamed, another file", grandparent, {"x", "y"}, Put::kOtherFile,
       nullptr},
      {"the grandparent renamed, nothing", grandparent, {"x", "y"}, Put::kNothing, nullptr},
      {"the folder of the answer renamed with the file", grandparent, {"x/d", "x/e"},
       Put::kFileStays, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / c.layout.working);
    fs::create_directories((root / c.layout.image).parent_path());
    dir.write(c.layout.image, image());
    dir.write("victim.d64", bytes_of("another file, not to be written\n"));
    std::map<std::string, std::string> after_change;
    bool changed = false;
    const auto change = [&] {
      fs::rename(root / c.renamed.first, root / c.renamed.second);
      // The image's place, now that its folder (or one above) has the new
      // name.
      const std::string from = c.renamed.first;
      const std::string place = c.renamed.second + std::string(c.layout.image).substr(from.size());
      if (c.put != Put::kFileStays) fs::rename(root / place, root / "moved.d64");
      if (c.put == Put::kLink)
        fs::create_symlink(fs::relative(root / "victim.d64", (root / place).parent_path()),
                           root / place);
      if (c.put == Put::kOtherFile) dir.write(place, image());
      after_change = snapshot(root);
      changed = true;
    };
    const BinaryResult run = testing::run_changed_before_patch(
        root / c.layout.working, std::string(c.layout.answer) + "\r", change);
    ASSERT_TRUE(changed) << c.what << ": the program never came to the patch\n" << run.err;
    if (c.patched != nullptr) {
      EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
      const std::vector<std::uint8_t> patched = testing::patched(image());
      after_change[c.patched] = std::string(patched.begin(), patched.end());
    } else {
      EXPECT_EQ(run.status, 53) << c.what << "\n" << run.err;
      const char* why = c.put == Put::kNothing || c.put == Put::kFileStays
                            ? "Gone since quorvelt checked it (moved, renamed or removed "
                              "meanwhile); nothing was written or created\n"
                            : "Another file stands under this name since quorvelt checked "
                              "it (replaced or linked meanwhile); nothing was written\n";
      EXPECT_EQ(run.err, "quorvelt: " + std::string(c.layout.noted) + ": " + why) << c.what;
    }
    EXPECT_EQ(changes_since(after_change, snapshot(root)), "") << c.what;
  }
}

// A device proved stands for any device and for no file; a file proved
// for no device.
TEST(ProvedFile, DeviceProvedAndFileAtThePatchOrTheOtherWayRoundWritesNothing) {
  struct Case {
    const char* what;
    bool device_at_proof;  // the image a link to /dev/null at the proof
    bool device_at_patch;
    int status;
  };
  const Case cases[] = {
      {"the null device at both", true, true, 0},
      {"the null device proved, then a file", true, false, 53},
      {"a file proved, then the null device", false, true, 53},
  };
  const auto put = [](const fs::path& dir, bool device) {
    if (device) {
      fs::create_symlink("/dev/null", dir / "put.tmp");
    } else {
      std::ofstream(dir / "put.tmp", std::ios::binary)
          .write(reinterpret_cast<const char*>(image().data()),
                 static_cast<std::streamsize>(image().size()));
    }
    fs::rename(dir / "put.tmp", dir / kImage);
  };
  for (const Case& c : cases) {
    TempDir dir;
    put(dir.path(), c.device_at_proof);
    std::map<std::string, std::string> after_change;
    const BinaryResult run = testing::run_changed_before_patch(dir.path(), "\r", [&] {
      put(dir.path(), c.device_at_patch);
      after_change = snapshot(dir.path());
    });
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(changes_since(after_change, snapshot(dir.path())), "") << c.what;
    if (c.status != 0) {
      EXPECT_EQ(run.err,
                "quorvelt: u4c-brit.d64: Another file stands under this name since quorvelt "
                "checked it (replaced or linked meanwhile); nothing was written\n")
          << c.what;
    }
  }
}

// A file that refuses writing swapped in: the open steps down to reading,
// and that step is held to the proof too, so the run ends with 53 and the
// note, not with a refused write of the file swapped in.
TEST(ProvedFile, FileThatRefusesWritingSwappedInIsNotTakenForTheImage) {
  TempDir dir;
  dir.write(kImage, image());
  dir.write("other.d64", bytes_of("another file, which refuses writing\n"));
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(dir.path() / kImage, fs::perms(0644));
  fs::permissions(dir.path() / "other.d64", fs::perms(0444));
  testing::BinaryOptions options;
  if (::geteuid() == 0) {
    // Root may write anything: the program runs as the user nobody.
    options.in_child = [] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(testing::kSetUpRefused);
    };
  }
  std::map<std::string, std::string> after_change;
  const BinaryResult run = testing::run_changed_before_patch(
      dir.path(), "\r",
      [&] {
        fs::rename(dir.path() / kImage, dir.path() / "moved.d64");
        fs::rename(dir.path() / "other.d64", dir.path() / kImage);
        after_change = snapshot(dir.path());
      },
      options);
  if (run.status == testing::kSetUpRefused) GTEST_SKIP() << "needs the user nobody";
  EXPECT_EQ(run.status, 53) << run.err;
  EXPECT_EQ(run.err,
            "quorvelt: u4c-brit.d64: Another file stands under this name since quorvelt "
            "checked it (replaced or linked meanwhile); nothing was written\n");
  EXPECT_EQ(changes_since(after_change, snapshot(dir.path())), "");
}

// ------------------------------------------------------ others' locks

// A helper process that holds a lock on path until it is destroyed.
class LockHolder {
 public:
  LockHolder(const fs::path& path, const std::function<bool(int)>& lock) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const int fd = ::open(path.c_str(), O_RDWR);
      const char ok = fd >= 0 && lock(fd) ? 'y' : 'n';
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      char byte = 0;
      while (::read(release_[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char ok = 0;
    held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    ::close(release_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

bool record_lock(int fd, int command, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return ::fcntl(fd, command, &lock) == 0;
}

TEST(ProvedFile, FileLockedByAnotherProgramIsNotWritten) {
  struct Case {
    const char* what;
    std::function<bool(int)> lock;
  };
  const Case cases[] = {
      {"flock, exclusive", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
      {"flock, shared", [](int fd) { return ::flock(fd, LOCK_SH) == 0; }},
      {"a record lock for writing", [](int fd) { return record_lock(fd, F_SETLK, F_WRLCK, 0, 0); }},
      {"a record lock for reading, of a few bytes",
       [](int fd) { return record_lock(fd, F_SETLK, F_RDLCK, 100, 10); }},
      {"an open file description's lock",
       [](int fd) { return record_lock(fd, F_OFD_SETLK, F_WRLCK, 0, 0); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kImage, image());
    const LockHolder holder(dir.path() / kImage, c.lock);
    ASSERT_TRUE(holder.held()) << c.what;
    const BinaryResult run = testing::run_binary(dir.path(), "\r");
    EXPECT_EQ(run.status, 70) << c.what << "\n" << run.err;
    EXPECT_NE(run.out.find("Zugriff nicht gestattet in Modul QUORVELT"), std::string::npos)
        << c.what;
    EXPECT_EQ(dir.read(kImage), image()) << c.what;
    EXPECT_EQ(run.err,
              "quorvelt: u4c-brit.d64: Another program holds a lock on it (it may be "
              "writing the image now); nothing was written\n")
        << c.what;
  }
}

TEST(ProvedFile, LockOnAnotherFileOrReleasedLockDoesNotStopThePatch) {
  TempDir dir;
  dir.write(kImage, image());
  dir.write("other.d64", image());
  {
    const LockHolder holder(dir.path() / "other.d64",
                            [](int fd) { return ::flock(fd, LOCK_EX) == 0; });
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(testing::run_binary(dir.path(), "\r").status, 0);
  }
  EXPECT_EQ(dir.read(kImage), testing::patched(image()));
}

// -------------------------------------------------------- hostile names

TEST(ProvedFile, NoteShowsAHostileNameEscaped) {
  struct Case {
    std::string answer;  // piped, as bytes
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      // Not UTF-8: the lookup tried its code page 437 reading.
      {"a\xC0\x80" "b", "quorvelt: a\xE2\x94\x94\xC3\x87" "b: No such file\n"},
      {"del\x7F.d64", "quorvelt: del\\x7F.d64: No such file\n"},
      {"csi\xC2\x9B" "2J.d64", "quorvelt: csi\\u009B2J.d64: No such file\n"},
      {"e\xE2\x80\xAEgpj.d64", "quorvelt: e\\u202Egpj.d64: No such file\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempDir dir;
    const BinaryResult run = testing::run_binary(dir.path(), c.answer + "\r");
    EXPECT_EQ(run.status, 53) << ::testing::PrintToString(c.answer);
    EXPECT_EQ(run.err, c.err) << ::testing::PrintToString(c.answer);
    EXPECT_EQ(run.err.find("\xC0\x80"), std::string::npos);
  }
}

// Names found on disk (two twin folders) show escaped too.
TEST(ProvedFile, AmbiguousHostNamesShowEscaped) {
  TempDir dir;
  fs::create_directories(dir.path() / "Dir\xC2\x9B");
  fs::create_directories(dir.path() / "dir\xC2\x9B");
  const BinaryResult run = testing::run_binary(dir.path(), "DIR\xC2\x9B\\x\r");
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.err,
            "quorvelt: DIR\\u009B: Ambiguous: 'Dir\\u009B' and 'dir\\u009B' both match when "
            "case is ignored; nothing was opened, type the name exactly as it is\n");
}

// The advice for a long name is a command that works pasted into sh, an
// apostrophe, a dash in front and all; a name that shows escaped gets the
// advice to rename.
TEST(ProvedFile, LinkAdviceWorksInTheShellOrSaysRename) {
  for (const std::string name : {"Britannia's disk image.d64", "-sfffffff.d64", "--help-me.d64",
                                 "-n $(date) `id` [x].d64"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write(name, image());
    const BinaryResult run = testing::run_binary(dir.path(), name + "\r");
    ASSERT_EQ(run.status, 64);
    const std::size_t from = run.err.find("(ln -s ");
    const std::size_t to = run.err.find(") and press Enter");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << run.err;
    const std::string command = run.err.substr(from + 1, to - from - 1);
    // sh (dash on Debian) runs what the note advises: the link leads to the
    // long name.
    const TempDir scripts;
    std::ofstream(scripts.path() / "advice.sh") << "cd \"$1\" && " << command << "\n";
    ASSERT_EQ(std::system(("sh '" + (scripts.path() / "advice.sh").string() + "' '" +
                           dir.path().string() + "'")
                              .c_str()),
              0)
        << command;
    ASSERT_TRUE(fs::is_symlink(dir.path() / kImage)) << command;
    EXPECT_EQ(fs::read_symlink(dir.path() / kImage), fs::path(name)) << command;
    EXPECT_EQ(testing::run_binary(dir.path(), "\r").status, 0);
    EXPECT_EQ(dir.read(name), testing::patched(image()));
  }

  TempDir dir;
  const BinaryResult odd = testing::run_binary(dir.path(), "Britannia\x7F disk image.d64\r");
  EXPECT_EQ(odd.status, 64);
  EXPECT_EQ(odd.err,
            "quorvelt: Britannia\\x7F disk image.d64: Not a DOS name (8 characters, a dot "
            "and 3 more at most); rename it to a short name without control characters\n");
}

// ---------------------------------------------------- working directory

// A working directory without a name (removed, or deeper than the longest
// path) keeps its code, 68, and gets a note of its own.
TEST(ProvedFile, WorkingDirectoryWithoutANameKeepsItsCodeAndSaysSo) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> go_there;  // in the child
    std::string err;
  };
  const Case cases[] = {
      {"removed",
       [](const std::string& base) {
         const std::string gone = base + "/gone";
         return ::mkdir(gone.c_str(), 0700) == 0 && ::chdir(gone.c_str()) == 0 &&
                ::rmdir(gone.c_str()) == 0;
       },
       "quorvelt: .: The working directory has been removed; change to one that exists "
       "and run quorvelt there\n"},
      {"deeper than a path can name",
       [](const std::string& base) {
         if (::chdir(base.c_str()) != 0) return false;
         const std::string step(200, 'd');
         for (int depth = 0; depth < 25; ++depth)
           if (::mkdir(step.c_str(), 0700) != 0 || ::chdir(step.c_str()) != 0) return false;
         return true;
       },
       "quorvelt: .: The working directory lies deeper than a path can name (4096 bytes); "
       "run quorvelt from a directory nearer the root\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::BinaryOptions options;
    const std::string base = dir.path().string();
    options.in_child = [&c, base] {
      if (!c.go_there(base)) ::_exit(testing::kSetUpRefused);
      testing::exec_program_command();
    };
    const BinaryResult run = testing::run_binary_with(dir.path(), "\r", options);
    if (run.status == testing::kSetUpRefused) GTEST_SKIP() << "needs a directory " << c.what;
    EXPECT_EQ(run.status, 68) << c.what << "\n" << run.err;
    EXPECT_EQ(run.err, c.err) << c.what;
  }
}

TEST(ProvedFile, LongNameInAShortDirectoryIsNotBlamedOnTheDirectory) {
  TempDir dir;
  std::string answer = "abcdefgh.ijk";
  for (int i = 1; i < 12; ++i) answer += "\\abcdefgh.ijk";
  const BinaryResult run = testing::run_binary(dir.path(), answer + "\r");
  EXPECT_EQ(run.status, 64);
  EXPECT_TRUE(contains(run.err,
                       "Longer than the 129 characters of a DOS path; in a shorter "
                       "directory, link a short name to it"))
      << run.err;
}

}  // namespace
}  // namespace quorvelt
