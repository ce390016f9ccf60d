// The program's contract with the page it runs in, all of it: every call
// that the program makes of the page's scripts, and the two that the page
// makes of the program.  The scripts' side is page/machine.js, which owns
// the object these calls go to (Module.quorveltPage) and says the same of
// each call.  Built only by emscripten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace quorvelt::page_api {

// ------------------------------------------ what the program asks of the page

// The name of the file the user picked, in UTF-8, and its bytes.
std::string picked_name();
std::vector<std::uint8_t> picked_bytes();

// The screen as it is now: the page copies the cells (rows of columns bytes
// of code page 437) and shows them, with the cursor and its shape, then and
// only then (the program's memory is not read while the program waits).
void show(const std::uint8_t* cells, int columns, int rows, CellPos cursor, CursorShape shape);
void beep();

// The page's keyboard buffer: whether a key waits; the next key
// (web_keys.h), waited for, the program suspended meanwhile (Asyncify) and
// the page's event loop given back until the key comes; all keys dropped.
bool key_waiting();
std::uint32_t wait_key();
void flush_keys();

// Under which DOS name the picked file is on drive C: (canonical, in its
// root), or empty, with why it is not there in a few English words.
void name_checked(const std::string& dos_name, const std::string& note);
// The run ended with status: the picked image as it is now, whether a
// write reached it, and the German text of the report that ended the run
// (empty for none).
void run_ended(int status, const std::vector<std::uint8_t>& image, bool written,
               const std::string& report);

// ------------------------------------------ what the page asks of the program

// The page's program defines these two (main_web.cc); the page calls them
// as quorvelt_check_name and quorvelt_run.

// Tells the page, by name_checked, under which DOS name the picked file is.
void check_name();
// One run on the picked image; its end goes to the page, by run_ended,
// before the status comes back.
int run();

}  // namespace quorvelt::page_api
