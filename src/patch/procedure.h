// The patch procedure: warns, asks for the path of the britannia disk image,
// proves that it exists, and writes 00 01 02 at its 1-based position 73216.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "run/run.h"

namespace quorvelt {

inline constexpr std::string_view kDefaultImageName = "u4c-brit.d64";
inline constexpr std::string_view kDefaultImagePath = ".\\u4c-brit.d64";
inline constexpr std::int32_t kPatchPosition = 73216;  // 1-based
inline constexpr std::array<std::uint8_t, 3> kPatchBytes = {0x00, 0x01, 0x02};
inline constexpr std::uint16_t kImageFileNumber = 1;

inline constexpr std::string_view kModuleName = "QUORVELT";
inline constexpr std::uint16_t kLocationValue = 0x1F4A;

// The procedure's calls of services, in order; each has its own fixed
// call point, shown by a report of a failure inside that call.
// clang-format off
enum class CallSite : std::uint8_t {
  kTextOfCode0, kTextOfCode1, kConcat01, kTextOfCode2, kConcat012,
  kAssignPatchField,
  kPrintLine1, kPrintLine2, kPrintLine3, kPrintLine4,
  kLineInput, kTakePath, kInputEnd,
  kComparePath, kAssignDefault,
  kOpenInput, kCloseInput, kOpenBinary, kSeek, kWrite, kCloseBinary,
  kCount
};
// clang-format on

std::uint16_t call_point_of(CallSite site);

// The procedure as a run enters it.
const Procedure& patch_procedure();

}  // namespace quorvelt
