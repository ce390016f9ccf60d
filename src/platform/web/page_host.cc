// WebHost on the page: each call one of the page's (page_api.h).
#include "platform/web/page_api.h"
#include "platform/web/web_host.h"

namespace quorvelt {
namespace {

class PageHost final : public WebHost {
 public:
  void show(const WebScreen& screen) override {
    page_api::show(screen.cells(), WebScreen::kGeometry.columns, WebScreen::kGeometry.rows,
                   screen.cursor(), screen.shape());
  }
  void beep() override { page_api::beep(); }
  bool key_waiting() override { return page_api::key_waiting(); }
  std::uint32_t wait_key() override { return page_api::wait_key(); }
  void flush_keys() override { page_api::flush_keys(); }
};

}  // namespace

WebHost& page_host() {
  static PageHost host;
  return host;
}

}  // namespace quorvelt
