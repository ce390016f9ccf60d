// Runs the built quorvelt binary as a user would: in a directory of its
// own, with standard input and output on real files or pipes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvelt::testing {

// The command that starts the program: the built binary, or the loader
// and the program it runs (quorvelt.exe under wine, for the tests of the
// Windows build).  set_program_command changes it for the runs that follow.
const std::vector<std::string>& program_command();
void set_program_command(std::vector<std::string> command);
// Starts the program in place of the calling process, with these arguments
// behind its command; exits with 127 when it cannot.
[[noreturn]] void exec_program_command(const std::vector<std::string>& arguments = {});

// A fresh directory below the system's temporary one, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Every entry below root with its content ("/" for a directory), by its
// path relative to root.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

struct BinaryResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;  // everything on standard output
  std::string err;  // everything on standard error (also passed on to the
                    // test's own, where a sanitizer's report shows)
};

// Runs the binary in dir with input on a pipe (closed after the bytes).
BinaryResult run_binary(const std::filesystem::path& dir, const std::string& input);
// Runs the binary with standard input and output on files of dir.
BinaryResult run_binary_with_files(const std::filesystem::path& dir, const std::string& input);

// How run_binary_with starts the program.
struct BinaryOptions {
  // Runs in the child after its standard handles are set up, just before
  // the program is started (limits, another user, a closed handle...).
  std::function<void()> in_child;
  bool close_stdin = false;   // fd 0 closed instead of a pipe
  bool close_stdout = false;  // fd 1 closed instead of a pipe
  // The reading end of the output pipe is closed before the program starts,
  // so every byte it writes meets a pipe without a reader.
  bool output_reader_gone = false;
  // Started through this command (e.g. strace and its options), which is
  // given the program's path and its arguments last.
  std::vector<std::string> exec_prefix;
  // The program's arguments.
  std::vector<std::string> arguments;
};

// A child that cannot be set up as a test asks (no such user, no mount
// namespace) exits with this; the test then skips.
inline constexpr int kSetUpRefused = 125;

// Runs the binary as the user nobody (uid and gid 65534), as root must for
// file permissions to count; exits with kSetUpRefused where it cannot.
BinaryResult run_binary_as_nobody(const std::filesystem::path& dir, const std::string& input);

// Starts the program in dir in place of the calling process (for a child
// the test forked itself); exits with 126 or 127 when it cannot.
[[noreturn]] void exec_program(const std::filesystem::path& dir,
                               const std::vector<std::string>& prefix = {},
                               const std::vector<std::string>& arguments = {});

// As run_binary, with the changes that options asks for.  A child that
// cannot be started (its set-up failed) exits with 126.
BinaryResult run_binary_with(const std::filesystem::path& dir, const std::string& input,
                             const BinaryOptions& options);

// Runs the test build of the program (quorvelt_hooked) in dir as
// run_binary does; between the proof that the file exists and the open that
// patches it (before the working directory's name is read again for it),
// the program waits while meanwhile runs.  A program that ends before (the
// proof failed) never waits, and meanwhile does not run.  options as for
// run_binary_with (its in_child runs after the pause is set up).
BinaryResult run_changed_before_patch(const std::filesystem::path& dir, const std::string& input,
                                      const std::function<void()>& meanwhile,
                                      BinaryOptions options = {});

// A run under strace.  traced is false, with the reason in why, when strace
// is not installed or may not trace here: the caller skips then.
struct TracedRun {
  BinaryResult result;
  std::string trace;  // strace's lines for the calls asked for
  bool traced = false;
  std::string why;
};

// As run_binary_with, under "strace -qq -e trace=<calls>", with the options
// in options.exec_prefix behind those (a path to trace, a fault to inject).
TracedRun run_traced(const std::filesystem::path& dir, const std::string& input,
                     const std::string& calls, BinaryOptions options = {});

}  // namespace quorvelt::testing
