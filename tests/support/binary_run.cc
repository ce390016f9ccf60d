/*
 * Starts the program in a forked child, feeds it input and collects its output, its errors and its
 * exit status. Most ways to run it end in run_binary_with, which sets up three pipes, lets the
 * child prepare itself and start the program, then writes the input, drains both outputs and only
 * then waits for the status. The variant with files forks by itself and uses a pipe for standard
 * error alone. The command to start is one vector shared by the whole process, so a change to it
 * counts for every later run, and runs that need different commands must not overlap.
 */
#include "support/binary_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace quorvelt::testing {
namespace {

// Retries after every failed wait, such as one interrupted by a signal, so pid must be a child
// that nothing else has waited for. A child ended by signal 9 gives 128 + 9 = 137.
int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Ends at end of file or on an error and returns what came until then. On a pipe the end comes
// only once every writing end is closed, the caller's own copy included.
std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(r));
  }
  return bytes;
}

// What the program wrote on standard error is shown on the test's own too,
// where a sanitizer's report is read.
void pass_on(const std::string& err) {
  if (!err.empty() && ::write(2, err.data(), err.size()) < 0) {
    // the test's own standard error is gone: the bytes are kept all the same
  }
}

// Takes over fd and closes it after reading.
std::string take_errors(int fd) {
  std::string err = read_to_end(fd);
  ::close(fd);
  pass_on(err);
  return err;
}

// Returns a reference to the one static vector, so an assignment through it changes the command
// for later runs. With a launcher, the program's path becomes the launcher's first argument.
std::vector<std::string>& program() {
#ifdef QUORVELT_LAUNCHER
  static std::vector<std::string> command = {QUORVELT_LAUNCHER, QUORVELT_BINARY};
#else
  static std::vector<std::string> command = {QUORVELT_BINARY};
#endif
  return command;
}

[[noreturn]] void exec_binary(const std::filesystem::path& dir) {
  // Leaves with _exit because this is a forked copy of the test: a plain exit would run the test's
  // exit handlers and flush its copied buffers a second time.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  exec_program_command();
}

// Everything until the end of file on each descriptor, read side by side so
// that neither writer waits on a full pipe.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  char buffer[4096];
  // A finished descriptor is set to -1, which poll skips. An output that is -1 from the start
  // therefore counts as finished, and only the errors are read.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: a closed pipe may report only a hang-up, and it
      // takes the read returning 0 to notice the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(r));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

const std::vector<std::string>& program_command() { return program(); }

void set_program_command(std::vector<std::string> command) { program() = std::move(command); }

void exec_program_command(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer to strings owned by program() and arguments, which stay alive until the new
  // program replaces this process.
  for (const std::string& arg : program()) argv.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& arg : arguments) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

void exec_program(const std::filesystem::path& dir, const std::vector<std::string>& prefix,
                  const std::vector<std::string>& arguments) {
  // exec_binary does not return, so the code below runs only when there is a prefix or an
  // argument.
  if (prefix.empty() && arguments.empty()) exec_binary(dir);
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  // The prefix comes first and becomes the command that is run. It may be a bare name such as
  // strace, since execvp searches PATH.
  for (const std::string& arg : prefix) argv.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& arg : program()) argv.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& arg : arguments) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvelt-XXXXXX").string();
  // mkdtemp overwrites the six X in the buffer itself, so it needs a writable string and not a
  // temporary's c_str().
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // A file that cannot be opened reads as empty, so a test that must tell the two apart asks
  // exists() as well.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory was walked
  // in.
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string content(1, '/');
    if (!entry.is_directory()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    tree.emplace(std::filesystem::relative(entry.path(), root).string(), std::move(content));
  }
  return tree;
}

BinaryResult run_binary(const std::filesystem::path& dir, const std::string& input) {
  return run_binary_with(dir, input, {});
}

BinaryResult run_binary_with_files(const std::filesystem::path& dir, const std::string& input) {
  {
    std::ofstream f(dir / ".stdin", std::ios::binary);
    f << input;
  }
  int err[2];
  if (::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int i = ::open((dir / ".stdin").c_str(), O_RDONLY);
    // Opened before exec_binary changes the directory, so a relative dir still resolves from the
    // test's own.
    const int o = ::open((dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::close(err[1]);
    exec_binary(dir);
  }
  ::close(err[1]);
  BinaryResult result;
  // Read before the wait: a child that fills the pipe would otherwise block and never exit.
  result.err = take_errors(err[0]);
  result.status = wait_status(pid);
  std::ifstream f(dir / ".stdout", std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  // Both helper files lie in dir while the program runs and are gone before the return, so a later
  // snapshot does not list them.
  std::filesystem::remove(dir / ".stdin");
  std::filesystem::remove(dir / ".stdout");
  return result;
}

BinaryResult run_binary_with(const std::filesystem::path& dir, const std::string& input,
                             const BinaryOptions& options) {
  int in[2];
  int out[2];
  int err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  if (options.output_reader_gone) {
    ::close(out[0]);
    // Closed before the fork, so the child does not inherit a reader either. The -1 tells the
    // child and drain to leave this end alone.
    out[0] = -1;
  }
  // A child that never reads its input must not take the test down with
  // SIGPIPE; the child itself starts with the signal as a user's shell
  // gives it.
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the child must set the default again before
    // it starts the program.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGPIPE, &plain, nullptr);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[1]);
    ::close(err[0]);
    ::close(err[1]);
    if (out[0] >= 0) ::close(out[0]);
    // Done after the pipes have been put in place, so that descriptor 0 is really free when the
    // program starts.
    if (options.close_stdin) ::close(0);
    if (options.close_stdout) ::close(1);
    if (options.in_child) options.in_child();
    exec_program(dir, options.exec_prefix, options.arguments);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  std::size_t done = 0;
  // A write may take only part of the input, and done moves on by that part. If the child has
  // gone, the write fails instead of raising SIGPIPE, and the results are still collected.
  while (done < input.size()) {
    const ssize_t r = ::write(in[1], input.data() + done, input.size() - done);
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  ::close(in[1]);
  ::sigaction(SIGPIPE, &saved, nullptr);
  BinaryResult result;
  drain(out[0], result.out, err[0], result.err);
  pass_on(result.err);
  result.status = wait_status(pid);
  return result;
}

BinaryResult run_changed_before_patch(const std::filesystem::path& dir, const std::string& input,
                                      const std::function<void()>& meanwhile,
                                      BinaryOptions options) {
#ifdef QUORVELT_HOOKED_BINARY
  int hook[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hook) != 0) return {};
  const std::vector<std::string> saved = program();
  program() = {QUORVELT_HOOKED_BINARY};
  // The earlier in_child is copied into the lambda before it is replaced, so it still runs.
  // Capturing hook by reference works because the thread is joined before this function returns.
  options.in_child = [&hook, then = options.in_child] {
    ::dup2(hook[1], 3);
    ::setenv("QUORVELT_HOOK_FD", "3", 1);
    if (then) then();
  };
  BinaryResult result;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    result = run_binary_with(dir, input, options);
    ended = true;
  });
  // The program says it has come to the patch's open, or it ends first.
  pollfd told{hook[0], POLLIN, 0};
  // The test holds the child's end open too, so the program's end never shows as a hang-up here.
  // The wait therefore wakes every 20 ms to look at ended.
  while (!ended && ::poll(&told, 1, 20) <= 0) {
  }
  char byte = 0;
  if (!ended && ::read(hook[0], &byte, 1) == 1) {
    meanwhile();
    // The answer goes out only after meanwhile has returned, so its changes are complete when the
    // program continues.
    byte = 'g';
    if (::write(hook[0], &byte, 1) != 1) {
      // the program has gone: nothing waits for the answer
    }
  }
  // The thread reads program() and fills result, so it must have ended before the command is
  // restored and the result returned.
  run.join();
  ::close(hook[0]);
  ::close(hook[1]);
  program() = saved;
  return result;
#else
  (void)dir;
  (void)input;
  (void)meanwhile;
  (void)options;
  return {};
#endif
}

TracedRun run_traced(const std::filesystem::path& dir, const std::string& input,
                     const std::string& calls, BinaryOptions options) {
  TracedRun run;
  if (std::system("command -v strace >/dev/null 2>&1") != 0) {
    run.why = "needs strace, which is not installed";
    return run;
  }
  // The log lies outside dir, which stays as the program left it.
  const TempDir log_dir;
  const std::filesystem::path log = log_dir.path() / "trace.log";
  // The caller's prefix goes behind these options, so it can add further ones for strace.
  std::vector<std::string> prefix = {"strace", "-qq", "-o", log.string(), "-e", "trace=" + calls};
  prefix.insert(prefix.end(), options.exec_prefix.begin(), options.exec_prefix.end());
  options.exec_prefix = std::move(prefix);
  run.result = run_binary_with(dir, input, options);
  std::ifstream in(log);
  run.trace.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (run.result.status == 127) {
    run.why = "needs strace, which could not be started";
  } else if (run.trace.empty() || run.trace.find("PTRACE") != std::string::npos) {
    run.why = "needs strace, and tracing is not allowed here: " + run.trace;
  } else {
    run.traced = true;
  }
  return run;
}

BinaryResult run_binary_as_nobody(const std::filesystem::path& dir, const std::string& input) {
  BinaryOptions options;
  options.in_child = [] {
    // The groups go first, since after setuid the process may no longer change them. The first
    // refusal ends the child with the status that tells the test to skip.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(kSetUpRefused);
  };
  return run_binary_with(dir, input, options);
}

}  // namespace quorvelt::testing
