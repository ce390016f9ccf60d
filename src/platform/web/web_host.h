// What the web machine asks of the page it runs in: to show the screen, to
// sound the beep, and the keyboard buffer, whose wait gives the page's
// event loop back until a key comes.  The page's own implementation is
// page_host (page_host.cc, over page_api.h; built only by emscripten); a
// test can stand in for it.
#pragma once

#include <cstdint>

#include "platform/web/web_screen.h"

namespace quorvelt {

class WebHost {
 public:
  virtual ~WebHost() = default;
  // The screen as it is now: the page copies what it shows, then and only
  // then (the program's memory is not read while the program waits).
  virtual void show(const WebScreen& screen) = 0;
  virtual void beep() = 0;
  virtual bool key_waiting() = 0;
  // The next key of the buffer (web_keys.h), waited for.
  virtual std::uint32_t wait_key() = 0;
  virtual void flush_keys() = 0;
};

// The page this program runs in.
WebHost& page_host();

}  // namespace quorvelt
