/*
 * Catches signals that would end or stop the process so that TerminalState can give the terminal
 * back before the default action follows, and turns SIGINT into a flag for the keyboard wait. The
 * handlers report through g_continued and g_interrupt, which the take functions read and clear.
 * Actions found at installation are saved and put back at the end. SIGINT is handled apart from
 * the rest: hold_interrupt blocks it, wait_mask gives the mask that lets it in, and
 * release_interrupt undoes the hold.
 */
#include "platform/posix/posix_signals.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/posix_terminal_state.h"

namespace quorvelt::posix_signals {
namespace {

volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_interrupt = 0;

// Killed from outside, and crashes: give back, then die by the signal.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction g_saved_fatal[kFatalCount];
bool g_fatal_installed[kFatalCount] = {};
struct sigaction g_saved_stop {};
struct sigaction g_saved_continue {};
bool g_stop_installed = false;
bool g_continue_installed = false;
bool g_handlers = false;

struct sigaction g_saved_interrupt {};
bool g_interrupt_held = false;
bool g_interrupt_installed = false;
bool g_interrupt_was_blocked = false;
sigset_t g_wait_mask;

// A handler runs with its own signal blocked, so raise alone would leave it pending; once
// unblocked, the default action happens inside this call. For SIGTSTP the call returns when the
// process is continued.
void set_default_and_raise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

void on_fatal(int sig) {
  const int saved_errno = errno;
  TerminalState::instance().release(TCSANOW);
  set_default_and_raise(sig);
  errno = saved_errno;  // a crash signal comes back here and strikes again
}

// A signal found ignored stays ignored: installed remains false, and the uninstalling code then
// leaves that signal alone.
void install_handler(int sig, void (*handler)(int), struct sigaction* saved,
                     bool* installed) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  *installed = false;
  if (now.sa_handler == SIG_IGN) return;  // e.g. SIGHUP under nohup
  struct sigaction ours {};
  ours.sa_handler = handler;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = 0;  // no SA_RESTART: a wait sees the interruption
  ::sigaction(sig, &ours, saved);
  *installed = true;
}

void on_stop(int) {
  const int saved_errno = errno;
  // Leave rather than release, because enter below still needs the kept devices and sequences.
  TerminalState::instance().leave(TCSANOW);
  set_default_and_raise(SIGTSTP);
  // Stopped until SIGCONT.  In an orphaned process group the stop is not
  // made at all and the run simply goes on: take the terminal again either
  // way (after a real stop SIGCONT's handler has done so already).
  TerminalState::instance().enter();
  g_continued = 1;
  // The raise left SIGTSTP at its default action; without this the next stop would not give the
  // terminal back.
  struct sigaction ours {};
  ours.sa_handler = on_stop;
  sigemptyset(&ours.sa_mask);
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  TerminalState::instance().enter();
  g_continued = 1;
  errno = saved_errno;
}

void on_interrupt(int) { g_interrupt = 1; }

}  // namespace

void install_fatal_handlers() {
  // A second installation would save our own handlers as the ones to put back.
  if (g_handlers) return;
  for (int i = 0; i < kFatalCount; ++i)
    install_handler(kFatalSignals[i], on_fatal, &g_saved_fatal[i],
                    &g_fatal_installed[i]);
  install_handler(SIGTSTP, on_stop, &g_saved_stop, &g_stop_installed);
  install_handler(SIGCONT, on_continue, &g_saved_continue,
                  &g_continue_installed);
  g_handlers = true;
}

void uninstall_fatal_handlers() {
  if (!g_handlers) return;
  for (int i = 0; i < kFatalCount; ++i)
    if (g_fatal_installed[i])
      ::sigaction(kFatalSignals[i], &g_saved_fatal[i], nullptr);
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_saved_stop, nullptr);
  if (g_continue_installed) ::sigaction(SIGCONT, &g_saved_continue, nullptr);
  g_handlers = false;
}

bool take_continued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void hold_interrupt() {
  if (g_interrupt_held) return;
  g_interrupt_held = true;
  install_handler(SIGINT, on_interrupt, &g_saved_interrupt,
                  &g_interrupt_installed);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGINT);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &only, &before);
  g_interrupt_was_blocked = sigismember(&before, SIGINT) == 1;
  g_wait_mask = before;
  sigdelset(&g_wait_mask, SIGINT);
  // Cleared last, since a SIGINT between installing the handler and blocking the signal has set
  // the flag and must not count in the first wait.
  g_interrupt = 0;
}

void release_interrupt() {
  if (!g_interrupt_held) return;
  // Must come while the signal is still held and blocked: a pending SIGINT would otherwise reach
  // the restored action as soon as it is unblocked.
  drop_interrupt();
  if (g_interrupt_installed) ::sigaction(SIGINT, &g_saved_interrupt, nullptr);
  if (!g_interrupt_was_blocked) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  }
  g_interrupt_held = false;
  g_interrupt_installed = false;
}

// False also when SIGINT was found ignored; wait_mask then returns null.
bool interrupt_held() { return g_interrupt_held && g_interrupt_installed; }

void drop_interrupt() {
  if (!g_interrupt_held) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGINT);
  const timespec zero{0, 0};
  // With a zero timeout sigtimedwait takes a pending SIGINT without running the handler, and
  // returns -1 once none is left.
  while (::sigtimedwait(&only, nullptr, &zero) > 0) {
  }
  g_interrupt = 0;
}

const sigset_t* wait_mask() {
  return interrupt_held() ? &g_wait_mask : nullptr;
}

bool take_interrupt() {
  if (!g_interrupt) return false;
  g_interrupt = 0;
  return true;
}

}  // namespace quorvelt::posix_signals
