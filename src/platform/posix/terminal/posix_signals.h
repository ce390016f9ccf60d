// The signals a run takes over.
//
// Whatever kills or stops the process from outside (SIGTERM, SIGHUP,
// SIGQUIT, SIGTSTP) or crashes it (SIGSEGV, SIGABRT, ...) first gives the
// terminal back by the state that the handlers were installed for
// (terminal_state.h), as the ends of the run do; a stop enters it again on
// SIGCONT.
//
// SIGINT stands for the PC's break key: while it is held, it is blocked and
// lets in only during a keyboard wait (wait_mask), where it counts as
// Ctrl+Break; one that comes at any other time is dropped.
//
// SIGWINCH tells of a new terminal size: while it is held, it is blocked
// too and lets in during a keyboard wait, which it ends; one that comes at
// any other time waits until take_resized asks for it.
#pragma once

#include <signal.h>

#include "platform/posix/terminal/terminal_state.h"

namespace quorvelt::posix_signals {

// The handlers give state back: it must live until they are uninstalled.
void install_fatal_handlers(TerminalState& state);
void uninstall_fatal_handlers();

// From now on (the run is ending), writing to the terminal or setting its
// modes from a background process group does not stop the process
// (SIGTTOU blocked).
void never_stop_for_output();

// A stop and continue happened since the last call: the terminal's cursor
// and cursor state are no longer known.
bool take_continued();

// The same for the keyboard's waits, which show the screen again after a
// stop: one came (and was not taken yet); one came, which clears it.
bool resume_came();
bool take_resume();

// SIGINT as the break key.
void hold_interrupt();
void release_interrupt();
bool interrupt_held();
// Drops a SIGINT that came outside a keyboard wait.
void drop_interrupt();
// The signal mask for a keyboard wait: the current one with SIGINT and
// SIGWINCH let in, as far as they are held; nullptr when neither is.
const sigset_t* wait_mask();
// A SIGINT arrived during a wait; clears it.
bool take_interrupt();

// SIGWINCH as a resize.
void hold_resize();
void release_resize();
// A SIGWINCH came during a wait (and was not taken yet).
bool resize_came();
// A SIGWINCH came since the last call, during a wait or since; clears it.
bool take_resized();

}  // namespace quorvelt::posix_signals
