#include "files/devices.h"

#include "files/file_services.h"
#include "runtime/error.h"

namespace quorvelt {
namespace {

constexpr std::string_view kDeviceNames[] = {"KYBD", "SCRN", "CONS", "COM1",
                                             "COM2", "LPT1", "LPT2", "LPT3",
                                             "PIPE"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

std::int8_t device_of_name(std::string_view text) {
  if (text.size() < 5 || text[4] != ':') return 0;
  for (std::size_t i = 0; i < std::size(kDeviceNames); ++i) {
    const std::string_view name = kDeviceNames[i];
    bool same = true;
    for (std::size_t k = 0; k < 4; ++k) same = same && upper(text[k]) == name[k];
    if (same) return static_cast<std::int8_t>(-1 - static_cast<int>(i));
  }
  return 0;
}

void open_device(FileServices& files, std::int8_t device,
                 std::string_view /*text*/, FileNumber number, OpenMode mode) {
  if (device == kDevicePipe) raise_error(kErrDeviceUnavailable);
  const bool takes_input =
      device == kDeviceKybd || device == kDeviceCom1 || device == kDeviceCom2;
  // The serial ports have no driver behind them here: the option text is
  // accepted as it is and no port is opened.
  if (mode != OpenMode::kInput || !takes_input) raise_error(kErrBadFileMode);
  FileEntry entry;
  entry.number = number;
  entry.mode = mode;
  entry.device = device;
  entry.record_length = 1;
  if (files.table().full()) raise_error(kErrOutOfMemory);
  files.table().add(entry);
}

void close_device(FileServices& files, FileEntry& entry) {
  files.table().release(entry.number);
}

}  // namespace quorvelt
