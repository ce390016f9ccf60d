// The page's contract in calls: each call of the page is one script call
// into Module.quorveltPage (page/machine.js), and the page's two calls of
// the program are exported here.
#include "platform/web/page_api.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace quorvelt::page_api {
namespace {

// The script bodies are JavaScript, which the C++ format would break.
// clang-format off
EM_JS(int, page_name_size, (), {
  return lengthBytesUTF8(Module.quorveltPage.pickedName) + 1;
});
EM_JS(void, page_copy_name, (char* buffer, int size), {
  stringToUTF8(Module.quorveltPage.pickedName, buffer, size);
});
EM_JS(int, page_image_size, (), { return Module.quorveltPage.pickedBytes.length; });
EM_JS(void, page_copy_image, (std::uint8_t* buffer), {
  HEAPU8.set(Module.quorveltPage.pickedBytes, buffer);
});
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
EM_JS(void, page_name_checked, (const char* dos_name, const char* note), {
  Module.quorveltPage.nameChecked(UTF8ToString(dos_name), UTF8ToString(note));
});
EM_JS(void, page_run_ended, (int status, const std::uint8_t* image, int size, int written,
                             const char* report), {
  Module.quorveltPage.runEnded(status, HEAPU8.slice(image, image + size), written != 0,
                               UTF8ToString(report));
});
// clang-format on

}  // namespace

std::string picked_name() {
  std::string name(static_cast<std::size_t>(page_name_size()), '\0');
  page_copy_name(name.data(), static_cast<int>(name.size()));
  name.resize(name.size() - 1);
  return name;
}

std::vector<std::uint8_t> picked_bytes() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(page_image_size()));
  page_copy_image(bytes.data());
  return bytes;
}

void show(const std::uint8_t* cells, int columns, int rows, CellPos cursor, CursorShape shape) {
  page_show(cells, columns, rows, cursor.row, cursor.column, static_cast<int>(shape));
}

void beep() { page_beep(); }
bool key_waiting() { return page_key_waiting() != 0; }
std::uint32_t wait_key() { return page_wait_key(); }
void flush_keys() { page_flush_keys(); }

void name_checked(const std::string& dos_name, const std::string& note) {
  page_name_checked(dos_name.c_str(), note.c_str());
}

void run_ended(int status, const std::vector<std::uint8_t>& image, bool written,
               const std::string& report) {
  page_run_ended(status, image.data(), static_cast<int>(image.size()), written ? 1 : 0,
                 report.c_str());
}

}  // namespace quorvelt::page_api

extern "C" {

EMSCRIPTEN_KEEPALIVE void quorvelt_check_name() { quorvelt::page_api::check_name(); }
EMSCRIPTEN_KEEPALIVE int quorvelt_run() { return quorvelt::page_api::run(); }

}  // extern "C"
