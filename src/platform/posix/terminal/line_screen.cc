#include "platform/posix/terminal/line_screen.h"

namespace quorvelt {

void LineScreen::start(ScreenGeometry geometry, TerminalCharset charset, bool lf_returns) {
  geometry_ = geometry;
  charset_ = charset;
  lf_returns_ = lf_returns;
  started_ = true;
}

void LineScreen::end_pending_cr() {
  if (pending_cr_) emit("\r");
  pending_cr_ = false;
}

void LineScreen::finish() {
  if (!started_) return;
  end_pending_cr();
  flush();
  started_ = false;
}

void LineScreen::prepare_wait() {
  if (started_) end_pending_cr();
  flush();
}

void LineScreen::emit_untracked(std::string_view bytes) {
  for (char c : bytes) direct_output(static_cast<std::uint8_t>(c));
}

// A CR LF pair (the console's line end) becomes the terminal's own line
// end: LF alone where the output processing returns the carriage itself
// (a shell buffer such as Emacs' wants no CR), else CR LF.
void LineScreen::direct_output(std::uint8_t byte) {
  if (fd_ < 0) return;
  switch (byte) {
    case 0x0D:
      if (pending_cr_) emit("\r");
      pending_cr_ = true;
      return;
    case 0x0A:
      emit(pending_cr_ && !lf_returns_ ? "\r\n" : "\n");
      pending_cr_ = false;
      open_line_.clear();
      return;
    default: break;
  }
  end_pending_cr();
  if (byte == 0x07) {
    emit("\a");
    return;
  }
  append_glyph(open_line_, byte, charset_);
  append_glyph(buffer_, byte, charset_);
  if (buffer_.size() >= kBufferLimit) flush();
}

void LineScreen::echo(std::string_view cp437) {
  if (fd_ < 0) return;
  for (char c : cp437) append_glyph(buffer_, static_cast<std::uint8_t>(c), charset_);
}

void LineScreen::show_open_line_again() {
  if (fd_ < 0) return;
  pending_cr_ = false;
  emit("\r");
  emit(open_line_);
}

}  // namespace quorvelt
