// Real faults on the real binary: a disk that fills, an output pipe whose
// reader is gone, closed standard handles, signals at the prompt, two runs
// on one image, an image behind a symbolic link, an image the user may not
// write, every host call failing in turn, and the flush of the written
// image before its close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/expected.h"
#include "support/sim_run.h"

namespace quorvelt {
namespace {

using testing::BinaryOptions;
using testing::BinaryResult;
using testing::kSetUpRefused;
using testing::patched;
using testing::report_line;
using testing::report_of;
using testing::run_binary;
using testing::run_binary_with;
using testing::sample_image;
using testing::TempDir;

const std::string kImage = "u4c-brit.d64";

// ------------------------------------------------------------ a full disk

// A file size limit that ends before the three bytes do: all of them or
// none.  The tool asks for the limit before it writes, and writes nothing;
// the report says 61 and the note why, and that the image is as it was.
// A limit at the last byte's end lets the patch through.
TEST(RealFaults, FileSizeLimitBeforeTheWritesEndWritesNothingAndReportsDiskFull) {
  struct Case {
    std::size_t length;
    rlim_t limit;
  };
  for (const Case c : {Case{174848, 70000}, Case{174848, 73216}, Case{174848, 73217},
                       Case{1000, 73217}, Case{1000, 73218}}) {
    const std::string what =
        "image of " + std::to_string(c.length) + " bytes, limit " + std::to_string(c.limit);
    TempDir dir;
    const auto before = sample_image(c.length);
    dir.write(kImage, before);
    BinaryOptions options;
    options.in_child = [limit = c.limit] {
      const rlimit lim{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(kSetUpRefused);
    };
    const BinaryResult r = run_binary_with(dir.path(), "\r", options);
    if (c.limit >= 73218) {
      EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
      EXPECT_EQ(dir.read(kImage), patched(before)) << what;
      continue;
    }
    EXPECT_EQ(r.status, 61) << what << "\n" << r.out;
    EXPECT_NE(r.out.find(report_of("Diskette/Festplatte voll")), std::string::npos) << r.out;
    EXPECT_EQ(dir.read(kImage), before) << what;
    EXPECT_EQ(r.err, "quorvelt: u4c-brit.d64: The file size limit of this process (" +
                         std::to_string(c.limit) +
                         " bytes, ulimit -f) ends before the write does: none of the 3 bytes "
                         "at offset 73215 went in; the file is as it was\n")
        << what;
  }
}

// A file system that is really full: a small tmpfs in a mount namespace of
// this test's own, filled to the last page before the run.  An image that
// holds the three bytes' block already is patched in place; one that would
// need a new block (it ends before 73215) is not written at all.
TEST(RealFaults, FullFileSystemPatchesInPlaceButTakesNoNewBlock) {
  TempDir dir;
  const std::filesystem::path small = dir.path() / "small";
  std::filesystem::create_directory(small);
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "needs a mount namespace of its own (unshare) for a small tmpfs";
  const std::filesystem::path whole = small / "whole";
  const std::filesystem::path short_one = small / "short";
  std::filesystem::create_directory(whole);
  std::filesystem::create_directory(short_one);
  const std::vector<std::uint8_t> long_image = sample_image();
  const std::vector<std::uint8_t> short_image(1000, 0xA5);  // ends before 73215
  for (const auto& [folder, bytes] :
       {std::pair{whole, long_image}, std::pair{short_one, short_image}}) {
    std::ofstream image(folder / kImage, std::ios::binary);
    image.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
  }
  const int filler = ::open((small / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  const std::vector<char> block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  while (::write(filler, block.data(), 1) > 0) {
  }
  ::close(filler);
  auto contents = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  };

  const BinaryResult in_place = run_binary(whole, "\r");
  EXPECT_EQ(in_place.status, 0) << in_place.out << in_place.err;
  EXPECT_EQ(contents(whole / kImage), patched(long_image));

  const BinaryResult r = run_binary(short_one, "\r");
  EXPECT_EQ(r.status, 61) << r.out;
  EXPECT_NE(r.out.find(report_of("Diskette/Festplatte voll")), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "quorvelt: u4c-brit.d64: The file system has no room for the write: none "
            "of the 3 bytes at offset 73215 went in; the file is as it was\n");
  EXPECT_EQ(contents(short_one / kImage), short_image);
  ::umount2(small.c_str(), MNT_DETACH);
}

// ------------------------------------------------ the standard handles

// Nothing examines what the console writes, so an output that nobody reads
// any more loses the dialogue, and the patch is made all the same.
TEST(RealFaults, OutputPipeWithoutReaderLosesTheDialogueButNotThePatch) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  BinaryOptions options;
  options.output_reader_gone = true;
  const BinaryResult r = run_binary_with(dir.path(), "\r", options);
  EXPECT_EQ(r.status, 0) << "a status of 128 + 13 is death by SIGPIPE";
  EXPECT_EQ(dir.read(kImage), patched(before));
}

TEST(RealFaults, ClosedStandardInputEndsWith62AndTouchesNothing) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  BinaryOptions options;
  options.close_stdin = true;
  const BinaryResult r = run_binary_with(dir.path(), "", options);
  EXPECT_EQ(r.status, 62) << r.out;
  EXPECT_NE(r.out.find(report_of("Eingabe nach Dateiende")), std::string::npos) << r.out;
  EXPECT_EQ(dir.read(kImage), before);
}

// With standard output closed the image's own descriptor would be the
// lowest free one, 1; the patch must still reach the image and not the
// place where the dialogue goes.
TEST(RealFaults, ClosedStandardOutputStillPatchesTheImage) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  BinaryOptions options;
  options.close_stdout = true;
  const BinaryResult r = run_binary_with(dir.path(), "\r", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read(kImage), patched(before));
}

// ------------------------------------------------- signals at the prompt

// Reads what the program writes to the terminal until want shows up or the
// time runs out; answers a cursor position query as a terminal would.
bool read_until(int master, std::string& seen, const std::string& want,
                std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (seen.find(want) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::size_t old = seen.size();
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("\x1b[6n", old > 4 ? old - 4 : 0) != std::string::npos) {
      static constexpr char kReport[] = "\x1b[1;1R";
      if (::write(master, kReport, sizeof kReport - 1) < 0) return false;
    }
  }
  return true;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Whether every terminal mode that the output switched away from its
// default was switched back later: line wrapping, the visible cursor, the
// scrolling region and the cursor's shape.  Empty when all were.
std::string modes_left_changed(const std::string& seen) {
  std::string why;
  auto back_after = [&](const std::string& off, const std::string& on, const char* what) {
    const std::size_t last_off = seen.rfind(off);
    if (last_off == std::string::npos) return;
    const std::size_t last_on = seen.rfind(on);
    if (last_on == std::string::npos || last_on < last_off) why += what;
  };
  back_after("\x1b[?7l", "\x1b[?7h", " line wrapping left off;");
  back_after("\x1b[?25l", "\x1b[?25h", " cursor left hidden;");
  // A scrolling region: CSI top ; bottom r.  The default is CSI r.
  std::size_t region = std::string::npos;
  for (std::size_t at = seen.find("\x1b["); at != std::string::npos;
       at = seen.find("\x1b[", at + 1)) {
    std::size_t k = at + 2;
    while (k < seen.size() && (std::isdigit(static_cast<unsigned char>(seen[k])) || seen[k] == ';'))
      ++k;
    if (k < seen.size() && seen[k] == 'r' && k > at + 2) region = at;
  }
  if (region != std::string::npos) {
    const std::size_t reset = seen.rfind("\x1b[r");
    if (reset == std::string::npos || reset < region) why += " scrolling region left set;";
  }
  // The cursor's shape: CSI n SP q.  This terminal tells nothing, so its
  // own is the one its entry (xterm's) names: 2, the steady block.
  const std::size_t shape = seen.rfind(" q");
  if (shape != std::string::npos && shape >= 3) {
    const std::size_t start = seen.rfind("\x1b[", shape);
    if (start != std::string::npos && start + 2 <= shape) {
      const std::string n = seen.substr(start + 2, shape - start - 2);
      if (!n.empty() && n != "2" && n.find_first_not_of("0123456789") == std::string::npos)
        why += " cursor shape left changed;";
    }
  }
  return why;
}

TEST(RealFaults, SignalWhileThePromptWaitsEndsByTheSignalAndLeavesTheImage) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    TempDir dir;
    const auto before = sample_image();
    dir.write(kImage, before);
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios settings_before{};
    ASSERT_EQ(::tcgetattr(slave, &settings_before), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::close(master);
      ::close(slave);
      testing::exec_program(dir.path());
    }
    std::string seen;
    const bool prompt = read_until(master, seen, "? ", std::chrono::seconds(10));
    EXPECT_TRUE(prompt) << "no prompt on the terminal: " << seen;
    ::kill(pid, sig);
    // Take whatever the program writes on its way out.
    read_until(master, seen, "\x01never", std::chrono::milliseconds(300));
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "signal " << sig << ", wait status " << status;
    termios settings_after{};
    ASSERT_EQ(::tcgetattr(slave, &settings_after), 0);
    EXPECT_TRUE(same_settings(settings_before, settings_after))
        << "the terminal's settings were not given back after signal " << sig;
    EXPECT_EQ(modes_left_changed(seen), "")
        << "signal " << sig << ": " << ::testing::PrintToString(seen);
    EXPECT_EQ(dir.read(kImage), before);
    ::close(master);
    ::close(slave);
  }
}

// ------------------------------------------------------- one image, two runs

// Each run locks the image while it writes: one that meets another's lock
// writes nothing and says 70, so at least one run patches it, and the image
// ends with exactly the three bytes changed.
TEST(RealFaults, RunsPatchingOneImageAtOnceChangeExactlyTheThreeBytes) {
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const auto before = sample_image();
    dir.write(kImage, before);
    std::vector<BinaryResult> results(4);
    std::vector<std::thread> runs;
    for (BinaryResult& result : results)
      runs.emplace_back([&dir, &result] { result = run_binary(dir.path(), "\r"); });
    for (std::thread& t : runs) t.join();
    int patched_runs = 0;
    for (const BinaryResult& result : results) {
      EXPECT_TRUE(result.status == 0 || result.status == 70) << result.status << result.err;
      patched_runs += result.status == 0 ? 1 : 0;
    }
    EXPECT_GT(patched_runs, 0);
    EXPECT_EQ(dir.read(kImage), patched(before)) << "round " << round;
  }
}

// ----------------------------------------------------------- the image

TEST(RealFaults, ImageBehindASymbolicLinkIsPatchedAndTheLinkStays) {
  TempDir dir;
  const auto before = sample_image();
  std::filesystem::create_directory(dir.path() / "disks");
  dir.write("disks/britannia.d64", before);
  std::filesystem::create_symlink("disks/britannia.d64", dir.path() / kImage);
  const BinaryResult r = run_binary(dir.path(), "\r");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / kImage));
  EXPECT_EQ(std::filesystem::read_symlink(dir.path() / kImage),
            std::filesystem::path("disks/britannia.d64"));
  EXPECT_EQ(dir.read("disks/britannia.d64"), patched(before));
}

TEST(RealFaults, ImageTheUserMayNotWriteEndsWith75AndStaysAsItWas) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to start the program as the user nobody";
  }
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(dir.path() / kImage, std::filesystem::perms(0644));
  const BinaryResult r = testing::run_binary_as_nobody(dir.path(), "\r");
  if (r.status == kSetUpRefused || r.status == 126 || r.status == 127)
    GTEST_SKIP() << "the machine cannot start the program as nobody (status " << r.status << ")";
  EXPECT_EQ(r.status, 75) << r.out;
  EXPECT_NE(r.out.find(report_of("Pfad-/Datei-Zugriffsfehler")), std::string::npos) << r.out;
  // The open for reading only succeeds; what refused the write is told.
  EXPECT_EQ(r.err, "quorvelt: u4c-brit.d64: Permission denied\n");
  EXPECT_EQ(dir.read(kImage), before);
}

const std::string kReadOnlyNote =
    "quorvelt: u4c-brit.d64: Read-only file system (mount it for writing, or copy the image "
    "to a disk that may be written)\n";

// A read-only file system is a write-protected medium: the Binary open
// meets EROFS, which the platform reports as that drive-level failure, and
// the run ends with 70 at the Binary open.  The image stays as it was.
TEST(RealFaults, ImageOnAReadOnlyMountIsAWriteProtectedMedium) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  BinaryOptions options;
  const std::string where = dir.path().string();
  options.in_child = [where] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      ::_exit(kSetUpRefused);
  };
  const BinaryResult r = run_binary_with(dir.path(), "\r", options);
  if (r.status == kSetUpRefused)
    GTEST_SKIP() << "needs a mount namespace of its own (unshare) for a read-only bind";
  EXPECT_EQ(r.status, 70) << r.out;
  EXPECT_NE(r.out.find(report_line(70, CallSite::kOpenBinary)), std::string::npos) << r.out;
  EXPECT_EQ(r.err, kReadOnlyNote);
  EXPECT_EQ(dir.read(kImage), before);
}

// The same where the file system is made read-only between the proof and
// the open that patches (this test's own mount namespace, which the
// program shares).
TEST(RealFaults, ImageWhoseMountTurnsReadOnlyAfterTheProofIsAWriteProtectedMedium) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  const std::string where = dir.path().string();
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "needs a mount namespace of its own (unshare) for a bind mount";
  bool remounted = false;
  const BinaryResult r = testing::run_changed_before_patch(dir.path(), "\r", [&] {
    remounted =
        ::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  });
  ::umount2(where.c_str(), MNT_DETACH);
  if (!remounted) GTEST_SKIP() << "the bind mount could not be made read-only";
  EXPECT_EQ(r.status, 70) << r.out;
  EXPECT_EQ(r.err, kReadOnlyNote);
  EXPECT_EQ(dir.read(kImage), before);
}

// ------------------------------------------------- every failure its line

// Standard error without the lines strace writes there itself.
std::string program_lines(const std::string& err) {
  std::string lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string line = err.substr(at, end - at);
    if (!line.starts_with("strace: ")) lines += line;
    at = end;
  }
  return lines;
}

// Whether err is one line on standard error in the program's form,
// "quorvelt: WHAT: WHY".
bool one_note(const std::string& err) {
  return err.starts_with("quorvelt: ") && err.ends_with("\n") && err.find('\n') + 1 == err.size();
}

// Each call that a run makes on the image fails in turn, once with each of
// several host errors (strace's fault injection).  A run that ends with an
// error code leaves one line on standard error, which names the host's
// reason (as the C library words it) or the reason behind it: another
// program's lock or lease, the file gone or replaced since the proof.  A
// run that goes on patches the image.  Between them the runs end with every
// code a failing host call can give.
TEST(RealFaults, EveryFailedCallOnTheImageEndsWithALineThatNamesTheReason) {
  std::map<std::string, int> calls;  // each call on the image, how often it is made
  {
    TempDir dir;
    dir.write(kImage, sample_image());
    BinaryOptions options;
    options.exec_prefix = {"-P", kImage};
    const testing::TracedRun learned = testing::run_traced(dir.path(), "\r", "all", options);
    if (!learned.traced) GTEST_SKIP() << learned.why;
    ASSERT_EQ(learned.result.status, 0) << learned.result.out;
    std::istringstream lines(learned.trace);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t paren = line.find('(');
      if (paren != std::string::npos && paren > 0) ++calls[line.substr(0, paren)];
    }
  }
  ASSERT_GE(calls["openat"], 2);
  ASSERT_GE(calls["write"], 1);
  ASSERT_GE(calls["fsync"], 1);

  struct HostError {
    int err;
    const char* name;
  };
  const HostError errors[] = {
      {EIO, "EIO"},       {EROFS, "EROFS"}, {EMFILE, "EMFILE"},       {EAGAIN, "EAGAIN"},
      {ENOSPC, "ENOSPC"}, {ENXIO, "ENXIO"}, {ENOMEDIUM, "ENOMEDIUM"}, {EOVERFLOW, "EOVERFLOW"}};
  // Reasons behind the host's error, where the program knows one.
  const std::vector<std::string> behind = {"Another program holds a lock on it",
                                           "Another program holds a lease on it",
                                           "since quorvelt checked it"};
  std::set<int> codes;
  for (const auto& [call, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      for (const HostError& e : errors) {
        SCOPED_TRACE(call + " #" + std::to_string(nth) + " " + e.name);
        TempDir dir;
        const auto before = sample_image();
        dir.write(kImage, before);
        BinaryOptions options;
        options.exec_prefix = {
            "-P", kImage, "-e",
            "inject=" + call + ":error=" + e.name + ":when=" + std::to_string(nth)};
        const testing::TracedRun run = testing::run_traced(dir.path(), "\r", call, options);
        ASSERT_TRUE(run.traced) << run.why;
        const int status = run.result.status;
        const std::string err = program_lines(run.result.err);
        if (status == 0) {
          EXPECT_EQ(err, "");
          EXPECT_EQ(dir.read(kImage), patched(before));
          continue;
        }
        codes.insert(status);
        ASSERT_TRUE(one_note(err)) << "status " << status << ": " << err;
        // A write cut short is the full disk's report, whose words are its own.
        if (status == 61) continue;
        bool named = err.find(::strerrordesc_np(e.err)) != std::string::npos;
        for (const std::string& reason : behind)
          named = named || err.find(reason) != std::string::npos;
        EXPECT_TRUE(named) << "status " << status << ": " << err;
      }
    }
  }
  // 25 a device fault, 53 a file not found, 57 a device error, 61 a disk
  // full, 63 a bad record number, 68 a device unavailable, 70 a
  // write-protected disk or a lock, 71 a disk not ready, 75 an access
  // refused.
  for (const int code : {25, 53, 57, 61, 63, 68, 70, 71, 75})
    EXPECT_EQ(codes.count(code), 1U) << "no run ended with " << code;
}

// Failures of the run's other host calls: the read of its answer (from a
// file, so that only that file's reads fail) and its working directory.
TEST(RealFaults, FailedReadOfTheAnswerOrOfTheWorkingDirectorySaysWhy) {
  const TempDir answers;
  const std::string answer = (answers.path() / "answer").string();
  std::ofstream(answer) << "\r";
  struct Case {
    std::vector<std::string> strace_options;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"-P", answer, "-e", "inject=read:error=EIO:when=1"},
       62,
       "quorvelt: standard input: Input/output error"},
      {{"-e", "inject=getcwd:error=EACCES:when=1"}, 68, "quorvelt: .: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strace_options.back());
    TempDir dir;
    const auto before = sample_image();
    dir.write(kImage, before);
    BinaryOptions options;
    options.exec_prefix = c.strace_options;
    options.in_child = [&answer] {
      const int fd = ::open(answer.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) != 0) ::_exit(kSetUpRefused);
    };
    const testing::TracedRun run = testing::run_traced(dir.path(), "", "read,getcwd", options);
    if (!run.traced) GTEST_SKIP() << run.why;
    EXPECT_EQ(run.result.status, c.status) << run.result.out;
    const std::string err = program_lines(run.result.err);
    EXPECT_TRUE(one_note(err) && err.starts_with(c.err)) << err;
    EXPECT_EQ(dir.read(kImage), before);
  }
}

// An answer that the input ends before its carriage return, from a pipe,
// an empty file, a closed standard input or a directory.
TEST(RealFaults, InputThatEndsBeforeTheAnswerEndsWith62AndSaysWhy) {
  const std::string ended =
      "quorvelt: standard input: It ended before a carriage return ended the answer (a line "
      "feed alone does not end it)\n";
  struct Case {
    const char* what;
    std::string input;
    std::function<void()> in_child;
    std::string err;
  };
  const Case cases[] = {
      {"no line end", "abc", nullptr, ended},
      {"a line feed only", "u4c-brit.d64\n", nullptr, ended},
      {"nothing", "", nullptr, ended},
      {"a refused answer, then nothing", "a,b", nullptr, ended},
      {"closed", "", [] { ::close(0); }, ended},
      {"a directory", "",
       [] {
         const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
         if (fd < 0 || ::dup2(fd, 0) != 0) ::_exit(kSetUpRefused);
       },
       "quorvelt: standard input: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto before = sample_image();
    dir.write(kImage, before);
    BinaryOptions options;
    options.in_child = c.in_child;
    const BinaryResult r = run_binary_with(dir.path(), c.input, options);
    EXPECT_EQ(r.status, 62) << r.out;
    EXPECT_NE(r.out.find(report_of("Eingabe nach Dateiende")), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.read(kImage), before);
  }
}

// With no descriptor left for the image the file is reported as not found,
// as the PC's open reported no handle left, and the line tells why.
TEST(RealFaults, TooFewDescriptorsEndWith53AndSayWhy) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  BinaryOptions options;
  options.in_child = [] {
    const rlimit three{3, 3};
    if (::setrlimit(RLIMIT_NOFILE, &three) != 0) ::_exit(kSetUpRefused);
  };
  const BinaryResult r = run_binary_with(dir.path(), "\r", options);
  if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos)
    GTEST_SKIP() << "a build linked dynamically (as with the sanitizers) cannot even load "
                    "with three descriptors";
  EXPECT_EQ(r.status, 53) << r.out;
  EXPECT_EQ(r.err,
            "quorvelt: u4c-brit.d64: Too many open files (the limit of open files, ulimit "
            "-n, left quorvelt none)\n");
  EXPECT_EQ(dir.read(kImage), before);
}

// Another program's read lease (a file server's, say) keeps the image from
// being opened for writing without breaking it: the open for reading that
// follows cannot write, which ends with 75, and the line names the lease.
TEST(RealFaults, ImageUnderAnotherProgramsLeaseEndsWith75AndSaysWhy) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  // The lease holder is told of the break by SIGIO, whose default ends it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  ::sigaction(SIGIO, &ignore, &old);
  const int holder = ::open((dir.path() / kImage).c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    const int err = errno;
    ::close(holder);
    ::sigaction(SIGIO, &old, nullptr);
    GTEST_SKIP() << "this file system gives no lease (" << std::strerror(err) << ")";
  }
  const BinaryResult r = run_binary(dir.path(), "\r");
  ::fcntl(holder, F_SETLEASE, F_UNLCK);
  ::close(holder);
  ::sigaction(SIGIO, &old, nullptr);
  EXPECT_EQ(r.status, 75) << r.out;
  EXPECT_EQ(r.err,
            "quorvelt: u4c-brit.d64: Another program holds a lease on it (a file server that "
            "shares it, say); nothing was written\n");
  EXPECT_EQ(dir.read(kImage), before);
}

// ------------------------------------------------------------ durability

// A success means the patch is on the disk: the descriptor of the written
// image is flushed to stable storage before it is closed.
TEST(RealFaults, WrittenImageIsFlushedBeforeItsClose) {
  TempDir dir;
  const auto before = sample_image();
  dir.write(kImage, before);
  const testing::TracedRun run =
      testing::run_traced(dir.path(), "\r", "open,openat,fsync,fdatasync,close");
  if (!run.traced) GTEST_SKIP() << run.why;
  const BinaryResult& r = run.result;
  const std::string& trace = run.trace;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(dir.read(kImage), patched(before));
  // The image's open for writing gives its descriptor; a flush of that
  // descriptor must come before its close.
  std::size_t open_at = std::string::npos;
  for (std::size_t at = trace.find("u4c-brit.d64"); at != std::string::npos;
       at = trace.find("u4c-brit.d64", at + 1)) {
    const std::size_t line_end = trace.find('\n', at);
    const std::string line = trace.substr(at, line_end - at);
    if (line.find("O_RDWR") != std::string::npos || line.find("O_WRONLY") != std::string::npos)
      open_at = at;
  }
  ASSERT_NE(open_at, std::string::npos) << trace;
  const std::size_t eq = trace.find("= ", open_at);
  const int fd = std::atoi(trace.c_str() + eq + 2);
  const std::string flush = "fsync(" + std::to_string(fd) + ")";
  const std::string close = "close(" + std::to_string(fd) + ")";
  const std::size_t flush_at = trace.find(flush, open_at);
  const std::size_t close_at = trace.find(close, open_at);
  ASSERT_NE(close_at, std::string::npos) << trace;
  EXPECT_LT(flush_at, close_at) << trace;
}

}  // namespace
}  // namespace quorvelt
