// What every test of quorvelt.exe under wine shares: wine kept quiet
// (wine_environment.cc), Linux paths as wine names them, and the helpers
// that the Windows test build puts beside quorvelt.exe.
#pragma once

#include <filesystem>
#include <string>

namespace quorvelt::testing {

// dir as wine names it: drive Z: is the Linux root.
std::string windows_path(const std::filesystem::path& dir);

// The Windows test build's program of this name beside quorvelt.exe
// (quorvelt_hooked.exe, hold_file.exe); empty where it is not there.
std::string windows_helper(const std::string& name);

}  // namespace quorvelt::testing
