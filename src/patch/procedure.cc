#include "patch/procedure.h"

#include "patch/text_ops.h"

namespace quorvelt {
namespace {

constexpr std::string_view kWarning = "WARNING !! this CHNGES the file whose name you give now!!";
constexpr std::string_view kMakeSure = "Make sure it IS a Ultima IV britannia disk .d64-image !!";
constexpr std::string_view kEmpty = "";
constexpr std::string_view kPathLine = "Path to disk image of U4 britannia disk";
constexpr std::string_view kPrompt = "(e.g. c:\\emulator\\ultima\\u4c-brit.d64 )";

// The place just behind each call, as offsets into the procedure's code.
constexpr std::uint16_t kCallPoints[] = {
    0x0031, 0x003E, 0x004F, 0x005C, 0x006D, 0x007E, 0x0093, 0x00A8, 0x00BD, 0x00D2, 0x00EF,
    0x0100, 0x0105, 0x011A, 0x0131, 0x0152, 0x0163, 0x0184, 0x019B, 0x01B4, 0x01C5,
};
static_assert(std::size(kCallPoints) == static_cast<std::size_t>(CallSite::kCount));

void run_patch(Run& run) {
  auto at = [&run](CallSite site) { run.enter_call(call_point_of(site)); };
  TextSpace& texts = run.texts();
  Console& console = run.console();
  LineInput& input = run.input();
  FileServices& files = run.files();

  TextValue image_path(texts);
  FixedText patch_field(3);

  // The patch bytes 00 01 02 are formed into patch_field before anything
  // is written, so that a run without room for them changes nothing.
  at(CallSite::kTextOfCode0);
  TextValue code0 = text_of_code(texts, 0);
  at(CallSite::kTextOfCode1);
  TextValue code1 = text_of_code(texts, 1);
  at(CallSite::kConcat01);
  TextValue code01 = concat_texts(code0, code1);
  at(CallSite::kTextOfCode2);
  TextValue code2 = text_of_code(texts, 2);
  at(CallSite::kConcat012);
  TextValue code012 = concat_texts(code01, code2);
  at(CallSite::kAssignPatchField);
  assign_fixed(code012, patch_field);

  // The warning, and what to give.
  at(CallSite::kPrintLine1);
  console.print_text_line(kWarning);
  at(CallSite::kPrintLine2);
  console.print_text_line(kMakeSure);
  at(CallSite::kPrintLine3);
  console.print_text_line(kEmpty);
  at(CallSite::kPrintLine4);
  console.print_text_line(kPathLine);

  // The path of the image, asked until the answer is one well-formed
  // text.
  at(CallSite::kLineInput);
  input.line_input(kPrompt, InputRequest{false, false, {ItemType::kText}});
  at(CallSite::kTakePath);
  input.input_take_text(image_path);
  at(CallSite::kInputEnd);
  input.input_end();

  // An empty answer takes the default path.
  at(CallSite::kComparePath);
  const bool empty = texts_equal(image_path.bytes(), kEmpty);
  if (empty) {
    at(CallSite::kAssignDefault);
    assign_text(kDefaultImagePath, image_path);
  }

  // The image must exist: an open for input proves it, since the Binary
  // open would create a missing file.
  const FileNumber numbers[] = {kImageFileNumber};
  at(CallSite::kOpenInput);
  files.open_file(image_path.bytes(), kImageFileNumber, -1, OpenMode::kInput);
  at(CallSite::kCloseInput);
  files.close_files(numbers);

  // The patch: the three bytes at their position, and the image closed
  // (and so on stable storage) before the run ends.
  at(CallSite::kOpenBinary);
  files.open_file(image_path.bytes(), kImageFileNumber, -1, OpenMode::kBinary);
  at(CallSite::kSeek);
  files.seek_file(kImageFileNumber, kPatchPosition);
  at(CallSite::kWrite);
  files.write_bytes(kImageFileNumber,
                    std::span(reinterpret_cast<const std::uint8_t*>(patch_field.bytes().data()),
                              patch_field.length()));
  at(CallSite::kCloseBinary);
  files.close_files(numbers);

  // The normal end.
  run.end_run();
}

}  // namespace

std::uint16_t call_point_of(CallSite site) { return kCallPoints[static_cast<std::size_t>(site)]; }

const Procedure& patch_procedure() {
  static const Procedure procedure{kModuleName, kLocationValue, run_patch, kDefaultImageName};
  return procedure;
}

}  // namespace quorvelt
