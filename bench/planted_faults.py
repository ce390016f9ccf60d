"""The faults that bench/plant_faults.py plants, one at a time: each a small,
plausible mistake that a user would meet, and the tests that must catch it.

  name     short, unique (plant_faults.py --only takes it or a start of it)
  file     from the top of the tree
  find     the exact text, found once in the file
  replace  what it becomes
  tests    a CTest regular expression of the tests that should catch it
  what     the mistake, as a user would meet it
  build    linux (the CTest suite of the Linux build) or windows (the
           Windows build's tests under wine: --wine)

Keep each find on one line, or write it with \\n in a Python string: the
list is Python.  A fault whose text has gone (a change of the code) shows as
stale; then find its place again in the code as it is now.
"""
import collections

Fault = collections.namedtuple("Fault", "name file find replace tests what build",
                               defaults=["linux"])

TERMINAL = "src/platform/posix/terminal/"
SESSION = r"^TerminalSession\."

FAULTS = [
    # The faults that survived the whole suite once, and got their tests.
    Fault("stop-keeps-cells", TERMINAL + "posix_terminal.cc",
          "    cells_.lose_track();\n", "",
          SESSION + r"(Stop|Continued)|^Terminals\.(xterm|vte)\.stop$|^Terminals\.tmux\.stop$",
          "after Ctrl+Z and fg the screen model still believes the cells it showed before"),
    Fault("rewrap-cursor-column", "src/console/resize_layout.cc",
          "(width < old.width ? (offset - old_cursor_row * old.width) / width : 0)", "0",
          r"^ResizeLayout\.|^Terminals\.(vte|tmux)\.resize",
          "narrowed past the cursor, a terminal that wraps anew gets the prompt a row low"),
    Fault("tmux-by-term-only", TERMINAL + "terminal_caps.cc",
          '{"tmux", "tmux ", 84, -1, kRewraps},', '{"tmux", nullptr, -1, -1, kRewraps},',
          r"^TerminfoCaps\.|^Terminals\.tmux\.resize",
          "tmux as screen-256color is taken for a terminal that keeps its rows"),
    Fault("echo-at-window-end", "src/console/line_editor.cc",
          "if (at > cursor && console_.at_window_end()) break;",
          "if (at >= cursor && console_.at_window_end()) break;",
          r"^LineEditor\.|^EditorTerminalSession\.",
          "a line that fills the window's last cell does not scroll the pushed tail into view"),
    Fault("pair-of-entry-strings", TERMINAL + "terminal_caps.cc",
          "if (first.empty() || second.empty()) {", "if (first.empty() && second.empty()) {",
          r"^TerminfoCaps\.",
          "an entry with smkx but no rmkx leaves the keypad in application mode"),
    Fault("keypad-not-a-pair", TERMINAL + "terminal_caps.cc",
          'entry_pair("smkx", "rmkx", keypad_on_, keypad_off_);',
          'keypad_on_ = entry_string("smkx");\n  keypad_off_ = entry_string("rmkx");',
          r"^TerminfoCaps\.",
          "smkx taken without its rmkx: the keypad transmits after the run"),
    Fault("style-question-without-shapes", TERMINAL + "terminal_caps.cc",
          "if (!has_cursor_styles() || !answers_style_ ||", "if (!answers_style_ ||",
          r"^TerminfoCaps\.|" + SESSION,
          "the style question to a terminal without shapes"),
    Fault("style-question-to-every-family", TERMINAL + "terminal_caps.cc",
          "if (!has_cursor_styles() || !answers_style_ ||", "if (!has_cursor_styles() ||",
          r"^TerminfoCaps\.|" + SESSION + r"|^Terminals\.pterm\.keys$",
          "the style question to a family that shows it as text ($q q in pterm)"),
    Fault("da1-for-da2", TERMINAL + "key_decoder.cc",
          "if (marker_ == '>' && final_byte == 'c' && !intermediate_ && awaiting(Question::kVersion))",
          "if (final_byte == 'c' && !intermediate_ && awaiting(Question::kVersion))",
          r"^KeyDecoder\.|" + SESSION,
          "a terminal that answers DA1 is taken for one of kind 62"),
    Fault("windows-folder-room", "src/platform/windows/windows_files.cc",
          "if (3 + dos.size() + 1 + 12 > kMaxCanonicalPath) return false;",
          "if (3 + dos.size() + 1 + 12 >= kMaxCanonicalPath) return false;",
          r"^WindowsFiles\.",
          "a working folder of exactly 113 characters gets a wrong 'keeps no short name' note",
          "windows"),
    Fault("sweep-of-nothing", "tests/run/fault_sweep_test.cc",
          "for (const SimFault& w : writes)", "for (const SimFault& w : std::vector<SimFault>{})",
          r"^FaultSweep\.",
          "the write-then-close sweeps sweep nothing and pass"),

    # The proof book and the note's escaping.
    Fault("proof-device-for-any-file", "src/platform/proof_book.h",
          "if (!proved_file_) return !opened;", "if (!proved_file_) return true;",
          r"^ProofBook\.|^ProvedFile\.",
          "a link to /dev/null at the proof, a regular file at the patch: the file is written"),
    Fault("proof-step-down-proves", "src/platform/proof_book.h",
          "return access == AccessCode::kRead && (!proved_ || !writing_begun_);",
          "return access == AccessCode::kRead;",
          r"^ProofBook\.|^ProvedFile\.",
          "a swapped file that refuses writing is proved anew by the read-only step-down"),
    Fault("proof-any-file-admitted", "src/platform/proof_book.h",
          "return opened && *opened == *proved_file_;", "return opened.has_value();",
          r"^ProofBook\.|^ProvedFile\.",
          "after a proof, any other file under the name is written"),
    Fault("note-c1-to-9b", "src/base/visible_text.cc",
          "{0x0080, 0x009F},", "{0x0080, 0x009B},",
          r"^VisibleText\.|^ProvedFile\.(NoteShows|Ambiguous)",
          "the C1 controls from 9C on reach the terminal raw in the note"),
    Fault("note-without-lre", "src/base/visible_text.cc",
          "{0x2028, 0x202E},", "{0x2028, 0x2029},   {0x202B, 0x202E},",
          r"^VisibleText\.|^ProvedFile\.(NoteShows|Ambiguous)",
          "U+202A (left-to-right embedding) reorders the note's name unseen"),
    Fault("note-del-raw", "src/base/visible_text.cc",
          "if (!c || *c < 0x20 || *c == 0x7F) {", "if (!c || *c < 0x20) {",
          r"^VisibleText\.|^ProvedFile\.(NoteShows|Ambiguous)",
          "DEL in a name reaches the terminal raw in the note"),

    # The terminal's answers, read whenever they come.
    Fault("answer-bytes-given-back", TERMINAL + "key_decoder.cc",
          "if (keep_typed_ && sequence_start_ < typed_.size()) typed_.erase(sequence_start_);",
          "", r"^KeyDecoder\.|" + SESSION + "Answers",
          "an answer read at the end is given to the shell as if typed"),
    Fault("no-wait-for-late-answers", TERMINAL + "posix_terminal.cc",
          "const auto deadline = last_asked_ + kAnswerWait;", "const auto deadline = Clock::now();",
          SESSION + "Answers",
          "answers still on their way at the end reach the shell"),
    Fault("split-answer-times-out", TERMINAL + "key_decoder.h",
          "return state_ != State::kGround && !(state_ == State::kString && string_whole_);",
          "return state_ != State::kGround;",
          r"^KeyDecoder\.|" + SESSION + "Answers",
          "an answer split over a slow link becomes Alt+P and keys"),
    Fault("reset-drops-answer-under-way", TERMINAL + "key_decoder.cc",
          "  if (awaiting() && state_ != State::kUtf8) return;\n", "",
          r"^KeyDecoder\.|" + SESSION,
          "the keys forgotten while an answer is half read: its rest becomes keys"),
    Fault("name-answer-as-keys", TERMINAL + "key_decoder.cc",
          "if (byte == 'P' && !alt_ && (awaiting(Question::kStyle) || awaiting(Question::kName))) {",
          "if (byte == 'P' && !alt_ && awaiting(Question::kStyle)) {",
          r"^KeyDecoder\.|" + SESSION + r"|^Terminals\.xterm\.keys$",
          "the XTVERSION answer taken as Alt+P and typed text"),
    Fault("style-asked-while-shaped", TERMINAL + "posix_terminal.cc",
          "if (!style_asked_ && !ending_ && !cells_.shaped()) {",
          "if (!style_asked_ && !ending_) {",
          r"^TerminfoCaps\.|" + SESSION + r"|^Terminals\.(xterm|kitty)\.keys$",
          "the style asked once the run shaped the cursor: the run's shape kept at the end"),
    Fault("putty-arrows-reversed", TERMINAL + "key_decoder.cc",
          "if (param_count_ == 0 && putty_ && putty_application_ && is_arrow(key)) mods |= kModCtrl;",
          "if (param_count_ == 0 && putty_ && !putty_application_ && is_arrow(key)) mods |= kModCtrl;",
          r"^KeyDecoder\.|" + SESSION + r"Putty|^Terminals\.pterm\.keys$",
          "PuTTY's plain arrows taken for Ctrl+arrows"),
]
