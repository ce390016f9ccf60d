// A terminal of lines (one that cannot place its cursor or keep a window)
// as the PC's screen: it has no cells, so the screen calls do nothing, and
// the console's bytes go out as plain text in the terminal's encoding, a
// line end as the terminal's own.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/terminal/terminal_screen.h"

namespace quorvelt {

class LineScreen final : public TerminalScreen {
 public:
  explicit LineScreen(int fd) : TerminalScreen(fd) {}

  // lf_returns: the terminal's output processing makes a line feed return
  // the carriage too (OPOST and ONLCR).
  void start(ScreenGeometry geometry, TerminalCharset charset, bool lf_returns);

  void finish() override;
  void emit_untracked(std::string_view bytes) override;
  void prepare_wait() override;
  void put_cell(CellPos, std::uint8_t) override {}
  void scroll_up(std::uint16_t, std::uint16_t) override {}
  void clear_row(std::uint16_t) override {}
  void direct_output(std::uint8_t byte) override;

  // The glyphs of the typed text, echoed where the terminal does not (they
  // are no part of the console's output); and the console's text since the
  // last line end once more from the row's start, after others wrote on
  // the terminal.
  void echo(std::string_view cp437);
  void show_open_line_again();

 private:
  // A CR waits for the byte behind it: CR LF is the terminal's line end.
  void end_pending_cr();

  bool lf_returns_ = true;
  bool pending_cr_ = false;
  std::string open_line_;  // the glyphs written since the last line end
};

}  // namespace quorvelt
