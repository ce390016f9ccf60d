// The run time's own device names (KYBD:, SCRN:, CONS:, COM1:, COM2:,
// LPT1: to LPT3:, PIPE:), their opens and closes.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "files/file_table.h"

namespace quorvelt {

inline constexpr std::int8_t kDeviceKybd = -1;
inline constexpr std::int8_t kDeviceScrn = -2;
inline constexpr std::int8_t kDeviceCons = -3;
inline constexpr std::int8_t kDeviceCom1 = -4;
inline constexpr std::int8_t kDeviceCom2 = -5;
inline constexpr std::int8_t kDeviceLpt1 = -6;
inline constexpr std::int8_t kDeviceLpt2 = -7;
inline constexpr std::int8_t kDeviceLpt3 = -8;
inline constexpr std::int8_t kDevicePipe = -9;

// The device code of a text that names a device ("kybd:" ...), else 0.
std::int8_t device_of_name(std::string_view text);

// The code that an open of device in mode raises; 0 where it opens.
ErrorCode device_refusal(std::int8_t device, OpenMode mode);

// Opens device under number in mode, an entry of table, or raises.
void open_device(FileTable& table, std::int8_t device, FileNumber number, OpenMode mode);
void close_device(FileTable& table, FileEntry& entry);

}  // namespace quorvelt
