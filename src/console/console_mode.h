// How the console reaches the user, decided once at the start of the run
// from what the two standard handles are and what the screen can do.
#pragma once

#include <cstdint>

namespace quorvelt {

// Where the console's text goes.
enum class ConsoleOutput : std::uint8_t {
  kCells,          // the screen of cells, through the screen calls
  kStream,         // handle 1, a file or pipe: the bytes themselves
  kTerminalLines,  // handle 1, a terminal of lines: plain lines of text
};

// Where the typed line comes from.
enum class ConsoleInput : std::uint8_t {
  kKeyboard,       // the keyboard calls, key by key, edited and echoed here
  kStream,         // handle 0, a file or pipe, byte by byte
  kTerminalLines,  // handle 0, a terminal of lines: it edits the line itself
};

struct ConsoleMode {
  ConsoleOutput output = ConsoleOutput::kCells;
  ConsoleInput input = ConsoleInput::kKeyboard;

  // stdout_console, stdin_console: the handle is the console device;
  // lines_only: the screen is a terminal of lines.
  static constexpr ConsoleMode decide(bool stdout_console, bool stdin_console, bool lines_only) {
    ConsoleMode mode;
    if (!stdout_console) {
      mode.output = ConsoleOutput::kStream;
    } else if (lines_only) {
      mode.output = ConsoleOutput::kTerminalLines;
    }
    if (!stdin_console) {
      mode.input = ConsoleInput::kStream;
    } else if (lines_only) {
      mode.input = ConsoleInput::kTerminalLines;
    }
    return mode;
  }

  // The text goes to the screen's cells; else through handle 1.
  constexpr bool cells() const { return output == ConsoleOutput::kCells; }
  // The line is typed on the keyboard here; else read through handle 0.
  constexpr bool keyboard() const { return input == ConsoleInput::kKeyboard; }
  // The screen is a terminal of lines: it has no cells to draw in.
  constexpr bool terminal_lines() const {
    return output == ConsoleOutput::kTerminalLines || input == ConsoleInput::kTerminalLines;
  }
  // The terminal of lines is both handles: it shows the line as it is typed
  // and ends its row at Enter itself.
  constexpr bool terminal_edits_line() const {
    return output == ConsoleOutput::kTerminalLines && input == ConsoleInput::kTerminalLines;
  }
  // No screen shows the line while it is typed.
  constexpr bool line_unseen() const { return !cells() && !keyboard(); }
  // The line typed on the keyboard is echoed on the screen while the text
  // goes to a stream: the echo stands apart from the text.
  constexpr bool echo_beside_stream() const { return !cells() && keyboard(); }
  // The stream gets the typed line once, at Enter: nothing showed it there.
  constexpr bool writes_line_at_enter() const { return !cells() && !terminal_edits_line(); }
  // After a failure the run waits for a key: only where the user both
  // reads the report and has a key to press.
  constexpr bool shows_key_prompt() const {
    return (cells() && keyboard()) || terminal_edits_line();
  }
};

}  // namespace quorvelt
