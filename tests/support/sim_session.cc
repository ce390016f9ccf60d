/*
 * Plays a scripted session on a fresh SimMachine and reads the result back as a Shot that can be
 * compared with a real terminal's. on_sim() lays out the starting screen and queues all input
 * before the run, which goes on until the program exits or wants a key that is not there. The
 * screen, cursor and beeps are read from the machine afterwards.
 */
#include "support/sim_session.h"

#include <vterm.h>

#include <sstream>

#include "patch/procedure.h"
#include "platform/sim/sim_machine.h"
#include "run/run.h"
#include "support/expected.h"

namespace quorvelt::testing {
namespace {

// A hidden cursor also gives 0; the Shot tells it apart by cursor_visible.
int vterm_shape_of(CursorShape shape) {
  switch (shape) {
    case CursorShape::kUnderline: return VTERM_PROP_CURSORSHAPE_UNDERLINE;
    case CursorShape::kHalfBlock: return VTERM_PROP_CURSORSHAPE_BLOCK;
    default: return 0;
  }
}

std::uint16_t u16(int n) { return static_cast<std::uint16_t>(n); }

}  // namespace

std::string describe(const Shot& s) {
  std::ostringstream out;
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    std::string row = s.rows[r];
    // On a row of blanks npos + 1 wraps to 0, so the whole row is erased and then not printed.
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) out << "  row " << r << ": \"" << row << "\"\n";
  }
  out << "  cursor " << s.cursor_row << "," << s.cursor_column
      << (s.cursor_visible ? " shown" : " hidden") << " shape " << s.cursor_shape << ", " << s.beeps
      << " beeps, status " << s.status;
  return out.str();
}

Shot on_sim(const SimSession& session) {
  SimMachine m;
  m.geometry = session.size;
  m.console().screen_geometry();  // the screen buffer at that size
  for (std::size_t r = 0; r < session.scene.rows.size(); ++r)
    m.fill_row(u16(static_cast<int>(r)), session.scene.rows[r]);
  m.set_cursor(u16(session.scene.cursor_row), u16(session.scene.cursor_column));
  if (session.stdin_bytes) m.redirect_stdin(*session.stdin_bytes);
  if (session.stdout_redirected) m.redirect_stdout();
  if (session.image) m.add_file("C:\\U4C-BRIT.D64", sample_image());
  m.type(session.typed);
  for (const Batch& batch : session.later) {
    if (batch.size) {
      m.resize_later(*batch.size);
    } else {
      m.type_later(batch.keys);
    }
  }
  // Queued last, so that it follows the session's own batches.
  if (session.answer_key_prompt) m.type_later({KeyEvent::Char('x')});
  Shot shot;
  {
    Run run(m);
    try {
      run.start_up(patch_procedure());
    } catch (const SimulatedExit& exit) {
      shot.status = exit.status;
    } catch (const SimulatedKeyboardEmpty&) {
    }
  }
  for (int r = 0; r < m.geometry.rows; ++r) shot.rows.push_back(m.screen_row(u16(r)));
  shot.cursor_row = m.cursor().row;
  shot.cursor_column = m.cursor().column;
  shot.beeps = m.beeps_on_screen();
  // After an exit the Shot keeps its defaults, visible and shape 0, whatever cursor the machine
  // was left with.
  if (shot.status < 0) {
    shot.cursor_visible = m.shape() != CursorShape::kHidden;
    shot.cursor_shape = vterm_shape_of(m.shape());
  }
  return shot;
}

}  // namespace quorvelt::testing
