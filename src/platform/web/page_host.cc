// WebHost on the page: calls into the page's script (page/machine.js
// installs Module.quorveltPage before the run starts).  The wait for a key
// suspends the program by Asyncify and gives the page its event loop back.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/web/web_host.h"

namespace quorvelt {
namespace {

// The page gets a copy of the cells: it keeps nothing that points into the
// program's memory.
EM_JS(void, page_show, (const std::uint8_t* cells, int columns, int rows, int row,
                        int column, int shape), {
  Module.quorveltPage.show(HEAPU8.slice(cells, cells + columns * rows), columns, rows,
                           row, column, shape);
});
EM_JS(void, page_beep, (), { Module.quorveltPage.beep(); });
EM_JS(int, page_key_waiting, (), { return Module.quorveltPage.keyWaiting() ? 1 : 0; });
EM_JS(void, page_flush_keys, (), { Module.quorveltPage.flushKeys(); });
EM_ASYNC_JS(std::uint32_t, page_wait_key, (), {
  return await Module.quorveltPage.nextKey();
});

class PageHost final : public WebHost {
 public:
  void show(const WebScreen& screen) override {
    page_show(screen.cells(), WebScreen::kGeometry.columns, WebScreen::kGeometry.rows,
              screen.cursor().row, screen.cursor().column,
              static_cast<int>(screen.shape()));
  }
  void beep() override { page_beep(); }
  bool key_waiting() override { return page_key_waiting() != 0; }
  std::uint32_t wait_key() override { return page_wait_key(); }
  void flush_keys() override { page_flush_keys(); }
};

}  // namespace

WebHost& page_host() {
  static PageHost host;
  return host;
}

}  // namespace quorvelt
