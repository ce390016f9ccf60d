// What the notes advise for a network path, which no DOS path can name: the
// share to map to a drive letter, and the same path on that drive.
#include "platform/windows/windows_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvelt {
namespace {

TEST(NetworkPath, AdviceNamesTheShareToMapAndThePathOnItsDrive) {
  struct Case {
    std::wstring path;
    std::string share;   // as net use maps it
    std::string mapped;  // the same path on N:
  };
  // clang-format off
  const std::vector<Case> cases = {
      {L"\\\\nas\\games\\u4c-brit.d64",     "\\\\nas\\games", "N:\\u4c-brit.d64"},
      {L"\\\\nas\\games\\c64\\u4c-brit.d64", "\\\\nas\\games", "N:\\c64\\u4c-brit.d64"},
      {L"\\\\nas\\games",                   "\\\\nas\\games", "N:\\"},
      {L"\\\\nas",                          "\\\\nas",        "N:\\"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string shown(c.share + " " + c.mapped);
    EXPECT_EQ(network_path_advice(c.path),
              "A network path, which a DOS path cannot name; map its share to a free drive "
              "letter (net use N: " +
                  c.share + ") and name the file on that drive (" + c.mapped + ")")
        << shown;
    // The current folder on the network: start there on the mapped drive.
    const std::string folder = network_folder_advice(c.path);
    EXPECT_NE(
        folder.find("(net use N: " + c.share + ") and start quorvelt there (" + c.mapped + ")"),
        std::string::npos)
        << folder;
  }
}

}  // namespace
}  // namespace quorvelt
