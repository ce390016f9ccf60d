// The signals a run takes over, and the terminal state that must survive
// them.
//
// Whatever kills or stops the process from outside (SIGTERM, SIGHUP,
// SIGQUIT, SIGTSTP) or crashes it (SIGSEGV, SIGABRT, ...) first gives the
// terminal back; a stop takes it again on SIGCONT.  The handlers may use
// async-signal-safe calls only, so everything they need is copied into
// static storage beforehand by set_terminal_state.
//
// SIGINT stands for the PC's break key: while it is held, it is blocked and
// lets in only during a keyboard wait (wait_mask), where it counts as
// Ctrl+Break; one that comes at any other time is dropped.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace quorvelt::posix_signals {

// One terminal device whose modes the run changes: the modes found and the
// modes of the run.
struct TerminalModes {
  int fd = -1;
  termios found{};
  termios run{};
};

// What the handlers restore: up to two devices (keyboard and screen, when
// they differ), the bytes that give the screen back and those that take it
// again.  Either sequence may be empty.
void set_terminal_state(const TerminalModes* modes, int count, int screen_fd,
                        std::string_view give_back, std::string_view take);
// The bytes that give the screen's cursor shape back; empty while it has
// the terminal's own shape.
void set_cursor_shape_reset(std::string_view reset);
void clear_terminal_state();

// Gives the terminal back now, as a handler would (for the normal end too).
void restore_terminal();

void install_fatal_handlers();
void uninstall_fatal_handlers();

// A stop and continue happened since the last call: the terminal's cursor
// and cursor state are no longer known.
bool take_continued();

// SIGINT as the break key.
void hold_interrupt();
void release_interrupt();
bool interrupt_held();
// Drops a SIGINT that came outside a keyboard wait.
void drop_interrupt();
// The signal mask for a keyboard wait: the current one with SIGINT let in.
const sigset_t* wait_mask();
// A SIGINT arrived during a wait; clears it.
bool take_interrupt();

}  // namespace quorvelt::posix_signals
