#include "command_line.h"

#include <string>
#include <string_view>

#include "standard_streams.h"

namespace quorvelt {
namespace {

// Where the help sends its reader: the manual page on Linux, the text
// beside the program in the Windows ZIP.  Windows asks a console program
// for its help with /?; on Linux that is a path like any other (a file "?"
// in the root), and GNU programs take --help.
#ifdef _WIN32
#define QUORVELT_DEFAULT_IMAGE ".\\u4c-brit.d64 in the current folder"
#define QUORVELT_MANUAL "The manual: quorvelt-manual.txt, beside quorvelt.exe\n"
#define QUORVELT_HELP_OPTIONS "/? | --help"
#define QUORVELT_OPTION_LINES                \
  "  /?, --help   show this help and exit\n" \
  "  --version    show the version and the licence and exit\n"
constexpr bool kSlashQuestionIsHelp = true;
#else
#define QUORVELT_DEFAULT_IMAGE "./u4c-brit.d64 in the current directory"
#define QUORVELT_MANUAL "The manual: man quorvelt\n"
#define QUORVELT_HELP_OPTIONS "--help"
#define QUORVELT_OPTION_LINES              \
  "  --help     show this help and exit\n" \
  "  --version  show the version and the licence and exit\n"
constexpr bool kSlashQuestionIsHelp = false;
#endif

constexpr std::string_view kHelp =
    "Usage: quorvelt [" QUORVELT_HELP_OPTIONS
    " | --version]\n"
    "Patch the britannia disk image of Ultima IV for the Commodore 64 (a D64\n"
    "file): write the bytes 00 01 02 at its offsets 73215 to 73217.\n"
    "\n"
    "quorvelt takes no arguments.  It warns, asks for the path of the image\n"
    "(an empty answer takes " QUORVELT_DEFAULT_IMAGE
    ") and\n"
    "patches that file in place.\n"
    "\n" QUORVELT_OPTION_LINES
    "\n"
    "Exit status:\n"
    "  0    the patch is written\n"
    "  2    a wrong argument; nothing was read or changed\n"
    "  130  Ctrl+C while the path was typed; nothing was changed\n"
    "  any other: the code of the error reported, such as 53 (file not\n"
    "       found), 64 (bad file name) or 75 (access refused)\n"
    "\n" QUORVELT_MANUAL;

constexpr std::string_view kVersion =
    "quorvelt " QUORVELT_VERSION "\n" QUORVELT_COPYRIGHT
    "\n"
    "MIT licence: free to use, copy, change and share, without any warranty.\n";

constexpr int kUsageStatus = 2;

// A whole-word option or any shorter prefix of it, as getopt_long takes
// them: "--vers" is --version.
bool names(std::string_view argument, std::string_view option) {
  return argument.size() > 2 && option.starts_with(argument);
}

int say(StandardStream stream, std::string_view text, int status) {
  std::string why;
  if (write_standard(stream, text, why)) return status;
  if (stream == StandardStream::kError) return kUsageStatus;
  std::string ignored;
  write_standard(StandardStream::kError, "quorvelt: cannot write to standard output: " + why + "\n",
                 ignored);
  return kUsageStatus;
}

}  // namespace

int answer_command_line(int argc, const char* const* argv) {
  // --help or --version anywhere before "--" wins over everything else, the
  // first of them given, as in GNU programs; on Windows /? is --help.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view argument = argv[i];
    if (names(argument, "--help") || (kSlashQuestionIsHelp && argument == "/?"))
      return say(StandardStream::kOutput, kHelp, 0);
    if (names(argument, "--version")) return say(StandardStream::kOutput, kVersion, 0);
  }
  int first = 1;
  if (argc > first && std::string_view(argv[first]) == "--") ++first;
  if (argc <= first) return -1;
  const std::string usage =
      "quorvelt: unexpected argument '" + std::string(argv[first]) + "' (see quorvelt --help)\n";
  return say(StandardStream::kError, usage, kUsageStatus);
}

}  // namespace quorvelt
