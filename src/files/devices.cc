#include "files/devices.h"

#include <array>

#include "base/dos_names.h"
#include "base/error.h"

namespace quorvelt {
namespace {

// What a device does with an open in each mode: 0 = it succeeds, else the
// code it raises.
struct DeviceKind {
  std::string_view name;
  ErrorCode input;
  ErrorCode binary;
};

// In the order they are searched; the code of entry i is -(i + 1).  The
// serial ports have no driver on this host: their option text is taken as it
// is and no port is opened, so the Input open succeeds with nothing behind it.
constexpr std::array<DeviceKind, 9> kDevices = {{
    {"KYBD", 0, kErrBadFileMode},
    {"SCRN", kErrBadFileMode, kErrBadFileMode},
    {"CONS", kErrBadFileMode, kErrBadFileMode},
    {"COM1", 0, kErrBadFileMode},
    {"COM2", 0, kErrBadFileMode},
    {"LPT1", kErrBadFileMode, kErrBadFileMode},
    {"LPT2", kErrBadFileMode, kErrBadFileMode},
    {"LPT3", kErrBadFileMode, kErrBadFileMode},
    {"PIPE", kErrDeviceUnavailable, kErrDeviceUnavailable},
}};

const DeviceKind& kind_of(std::int8_t device) {
  return kDevices.at(static_cast<std::size_t>(-1 - device));
}

}  // namespace

std::int8_t device_of_name(std::string_view text) {
  if (text.size() < 5 || text[4] != ':') return 0;
  for (std::size_t i = 0; i < kDevices.size(); ++i) {
    const std::string_view name = kDevices[i].name;
    bool same = true;
    for (std::size_t k = 0; k < 4 && same; ++k)
      same = raise_letter(static_cast<std::uint8_t>(text[k])) == static_cast<std::uint8_t>(name[k]);
    if (same) return static_cast<std::int8_t>(-1 - static_cast<int>(i));
  }
  return 0;
}

ErrorCode device_refusal(std::int8_t device, OpenMode mode) {
  const DeviceKind& kind = kind_of(device);
  return mode == OpenMode::kInput ? kind.input : kind.binary;
}

void open_device(FileTable& table, std::int8_t device, FileNumber number, OpenMode mode) {
  if (const ErrorCode refusal = device_refusal(device, mode); refusal != 0) raise_error(refusal);
  if (table.full()) raise_error(kErrOutOfMemory);
  FileEntry entry;
  entry.number = number;
  entry.mode = mode;
  entry.device = device;
  entry.record_length = 1;
  table.add(entry);
}

void close_device(FileTable& table, FileEntry& entry) {
  // No platform handle stands behind a device entry, not even a serial port.
  table.release(entry.number);
}

}  // namespace quorvelt
