#include "run/run.h"

#include <cstdlib>
#include <optional>

#include "base/error.h"
#include "base/message_table.h"

namespace quorvelt {

std::uint8_t exit_status_for(std::uint16_t end_reason) {
  if (end_reason == kEndNormal) return 0;
  if (end_reason == kEndBreak) return 130;
  if (end_reason == kEndStartUpFailure) return 1;
  return static_cast<std::uint8_t>(end_reason);
}

Run::Run(Platform& platform, RunLimits limits)
    : platform_(platform),
      texts_(limits.text_space),
      console_(platform),
      editor_(console_, [this] { break_run(); }),
      input_(console_, editor_, texts_),
      files_(platform, limits.open_files),
      drive_failures_(platform, files_) {}

void Run::start_up(const Procedure& procedure) {
  procedure_ = &procedure;
  std::uint16_t raised = 0;
  try {
    const Version version = platform_.process().version();
    if (version.major < 2) platform_.process().terminate_at_once();
    // Memory: the run keeps what it allocates; there is no block to shrink.
    if (version.major == 2 && version.minor < 10) raise_error(kEndStartUpFailure);
    platform_.notes().set_default_file_name(procedure.default_file_name);
    replaced_handler_ = platform_.process().set_critical_handler(&drive_failures_);
    handler_installed_ = true;
    console_.console_init();
    procedure.body(*this);
    end_run();  // a procedure that returns ends normally
  } catch (const RaisedError& error) {
    raised = error.value();
  }
  // A failure during the end that follows a report is reported again, and
  // the end starts over; the file that failed to close is gone by then, so
  // this comes to a finish.
  for (;;) {
    try {
      report_error(raised);
    } catch (const RaisedError& error) {
      raised = error.value();
    }
  }
}

void Run::end_run() {
  end_reason_ = kEndNormal;
  finish();
}

void Run::break_run() {
  platform_.console().flush_keyboard();
  end_reason_ = kEndBreak;
  put_raw_message(kBreakMessageId);
  finish();
}

void Run::report_error(std::uint16_t value) {
  end_reason_ = value;
  // The unfinished step is discarded: output goes its usual way again and
  // values formed but not stored are dropped.
  console_.end_input();
  input_.input_end();

  console_.raw_line_end();
  put_raw_message(end_reason_);
  if (end_reason_ < kEndStartUpFailure) {
    put_raw_message(kInMessageId);
    put_raw_message(kModuleMessageId);
    for (char c : procedure_->module_name) console_.put_raw(static_cast<std::uint8_t>(c));
    put_raw_message(kAddressMessageId);
    put_raw_hex(procedure_->location);
    console_.put_raw(':');
    put_raw_hex(call_point_);
  }
  console_.raw_line_end();
  finish();
}

void Run::finish() {
  files_.close_all_files();
  if (end_reason_ != kEndStartUpFailure) {
    // The orderly end closes all files a second time, as the run time of
    // the PC did.  It finds nothing open: the call above comes back only
    // once the table is empty (a close that fails raises, and the end
    // starts over).
    files_.close_all_files();
    key_prompt();
    if (console_.state().screen_used) console_.console_shutdown();
    console_.restore_break_check();
    if (handler_installed_) {
      platform_.process().set_critical_handler(replaced_handler_);
      handler_installed_ = false;
    }
  }
  platform_.process().end_process(exit_status_for(end_reason_));
  std::abort();  // the platform's end does not come back
}

void Run::key_prompt() {
  if (end_reason_ == kEndNormal || end_reason_ >= kEndStartUpFailure) return;
  if (!console_.state().mode.shows_key_prompt()) return;
  // A console that goes away with the process shows the end's note now.
  platform_.notes().before_key_prompt(exit_status_for(end_reason_));
  console_.raw_line_end();
  put_raw_message(kKeyPromptMessageId);
  // A short busy pause, as the PC's runtime made: no clock is read.
  for (int round = 200; round > 0; --round)
    for (int step = 1000; step > 0; --step) pause_sink_ = pause_sink_ + 1;
  platform_.console().flush_and_read_char();
  console_.raw_line_end();
}

void Run::put_raw_message(std::uint16_t id) {
  auto text = lookup_message(message_id_of(id));
  if (!text) text = lookup_message(kFallbackMessageId);
  for (char c : *text) console_.put_raw(static_cast<std::uint8_t>(c));
}

void Run::put_raw_hex(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    console_.put_raw(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
}

}  // namespace quorvelt
