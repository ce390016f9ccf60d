#include "platform/posix/terminal/posix_signals.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quorvelt::posix_signals {
namespace {

volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_resized = 0;
// What the fatal and stop handlers give back: the one place outside the
// terminal that reaches its state, because a handler has no other way.
TerminalState* volatile g_state = nullptr;

// Killed from outside, and crashes: give back, then die by the signal.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction g_saved_fatal[kFatalCount];
bool g_fatal_installed[kFatalCount] = {};
struct sigaction g_saved_stop {};
struct sigaction g_saved_continue {};
bool g_stop_installed = false;
bool g_continue_installed = false;
bool g_handlers = false;

// A signal that is held: blocked but for the keyboard's waits.
struct Held {
  int sig;
  void (*handler)(int);
  int flags;
  bool held = false;
  bool installed = false;
  bool was_blocked = false;
  struct sigaction saved {};
};
sigset_t g_wait_mask;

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
  if (TerminalState* state = g_state) state->release(TCSANOW);
  set_default_and_raise(sig);
  errno = saved_errno;  // a crash signal comes back here and strikes again
}

void install_handler(int sig, void (*handler)(int), struct sigaction* saved, bool* installed) {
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
  TerminalState* state = g_state;
  if (state != nullptr) state->leave(TCSANOW, true);
  set_default_and_raise(SIGTSTP);
  // Stopped until SIGCONT.  In an orphaned process group the stop is not
  // made at all and the run simply goes on: take the terminal again either
  // way (after a real stop SIGCONT's handler has done so already).
  if (state != nullptr) state->enter();
  g_continued = 1;
  g_resumed = 1;
  struct sigaction ours {};
  ours.sa_handler = on_stop;
  sigemptyset(&ours.sa_mask);
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (TerminalState* state = g_state) state->enter();
  g_continued = 1;
  g_resumed = 1;
  errno = saved_errno;
}

void on_interrupt(int) { g_interrupt = 1; }
void on_resize(int) { g_resized = 1; }

// SA_RESTART for SIGWINCH: a wait ends by it (a poll is never restarted),
// any other call goes on.
Held g_interrupt_hold{SIGINT, on_interrupt, 0};
Held g_resize_hold{SIGWINCH, on_resize, SA_RESTART};

void single(sigset_t* set, int sig) {
  sigemptyset(set);
  sigaddset(set, sig);
}

// The mask of a wait: the process's mask (as holding and releasing left
// it) without the signals held.
void make_wait_mask(const sigset_t& process_mask) {
  g_wait_mask = process_mask;
  for (const Held* h : {&g_interrupt_hold, &g_resize_hold})
    if (h->held) sigdelset(&g_wait_mask, h->sig);
}

void hold(Held& h) {
  if (h.held) return;
  h.held = true;
  struct sigaction now {};
  ::sigaction(h.sig, nullptr, &now);
  h.installed = false;
  if (now.sa_handler != SIG_IGN) {
    struct sigaction ours {};
    ours.sa_handler = h.handler;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = h.flags;
    ::sigaction(h.sig, &ours, &h.saved);
    h.installed = true;
  }
  sigset_t only;
  single(&only, h.sig);
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, &only, &mask);
  h.was_blocked = sigismember(&mask, h.sig) == 1;
  sigaddset(&mask, h.sig);
  make_wait_mask(mask);
}

// Drops what came of the signal while it was held.
void drop(int sig) {
  sigset_t only;
  single(&only, sig);
  const timespec zero{0, 0};
  while (::sigtimedwait(&only, nullptr, &zero) > 0) {
  }
}

void release(Held& h) {
  if (!h.held) return;
  drop(h.sig);
  if (h.installed) ::sigaction(h.sig, &h.saved, nullptr);
  sigset_t only;
  single(&only, h.sig);
  sigset_t mask;
  ::sigprocmask(h.was_blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, &mask);
  if (!h.was_blocked) sigdelset(&mask, h.sig);
  h.held = false;
  h.installed = false;
  make_wait_mask(mask);
}

}  // namespace

void install_fatal_handlers(TerminalState& state) {
  g_state = &state;
  if (g_handlers) return;
  for (int i = 0; i < kFatalCount; ++i)
    install_handler(kFatalSignals[i], on_fatal, &g_saved_fatal[i], &g_fatal_installed[i]);
  install_handler(SIGTSTP, on_stop, &g_saved_stop, &g_stop_installed);
  install_handler(SIGCONT, on_continue, &g_saved_continue, &g_continue_installed);
  g_handlers = true;
}

void uninstall_fatal_handlers() {
  if (!g_handlers) return;
  for (int i = 0; i < kFatalCount; ++i)
    if (g_fatal_installed[i]) ::sigaction(kFatalSignals[i], &g_saved_fatal[i], nullptr);
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_saved_stop, nullptr);
  if (g_continue_installed) ::sigaction(SIGCONT, &g_saved_continue, nullptr);
  g_handlers = false;
  g_state = nullptr;
}

void never_stop_for_output() {
  sigset_t ttou;
  single(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
}

bool take_continued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

bool resume_came() { return g_resumed != 0; }

bool take_resume() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

void hold_interrupt() {
  hold(g_interrupt_hold);
  g_interrupt = 0;
}

void release_interrupt() {
  if (!g_interrupt_hold.held) return;
  g_interrupt = 0;
  release(g_interrupt_hold);
}

bool interrupt_held() { return g_interrupt_hold.held && g_interrupt_hold.installed; }

void drop_interrupt() {
  if (!g_interrupt_hold.held) return;
  drop(SIGINT);
  g_interrupt = 0;
}

const sigset_t* wait_mask() {
  const bool any = interrupt_held() || (g_resize_hold.held && g_resize_hold.installed);
  return any ? &g_wait_mask : nullptr;
}

bool take_interrupt() {
  if (!g_interrupt) return false;
  g_interrupt = 0;
  return true;
}

void hold_resize() {
  hold(g_resize_hold);
  g_resized = 0;
}

void release_resize() {
  release(g_resize_hold);
  g_resized = 0;
}

bool resize_came() { return g_resized != 0; }

bool take_resized() {
  if (g_resized) {
    g_resized = 0;
    return true;
  }
  if (!g_resize_hold.held) return false;
  sigset_t pending;
  if (::sigpending(&pending) != 0 || sigismember(&pending, SIGWINCH) != 1) return false;
  drop(SIGWINCH);
  g_resized = 0;
  return true;
}

}  // namespace quorvelt::posix_signals
