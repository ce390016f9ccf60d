// The service texts: one read-only block, "<<FMSG>>" followed by entries of
// a little-endian 16-bit id and a NUL-ended code page 437 text, in ascending
// order of id, closed by the id 0xFFFF.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvelt {

using MessageId = std::uint16_t;

inline constexpr MessageId kErrorMessageBase = 0x1000;  // + ErrorCode
inline constexpr MessageId kFallbackMessageId = 0x10FF;
inline constexpr MessageId kCorrectInputMessageId = 0x8000;
inline constexpr MessageId kKeyPromptMessageId = 0x8007;
inline constexpr MessageId kInMessageId = 0x8008;
inline constexpr MessageId kModuleMessageId = 0x800B;
inline constexpr MessageId kAddressMessageId = 0x800C;
inline constexpr MessageId kBreakMessageId = 0x800D;
inline constexpr MessageId kStartUpFailureMessageId = 0x9800;

// The text of id, without its NUL; none when the table has no such entry.
std::optional<std::string_view> lookup_message(MessageId id);

// An id whose high byte is zero stands for an ErrorCode: 0x1000 + id.
constexpr MessageId message_id_of(std::uint16_t id) {
  return (id & 0xFF00) == 0 ? static_cast<MessageId>(kErrorMessageBase + id) : id;
}

}  // namespace quorvelt
