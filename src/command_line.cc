#include "command_line.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standard_streams.h"
#ifdef _WIN32
#include "dropped_path.h"
#endif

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
// Explorer starts a program with the path of a file dropped on it as its
// argument: that path is the answer.
constexpr bool kPathIsAnArgument = true;
#else
#define QUORVELT_DEFAULT_IMAGE "./u4c-brit.d64 in the current directory"
#define QUORVELT_MANUAL "The manual: man quorvelt\n"
#define QUORVELT_HELP_OPTIONS "--help"
#define QUORVELT_OPTION_LINES              \
  "  --help     show this help and exit\n" \
  "  --version  show the version and the licence and exit\n"
constexpr bool kSlashQuestionIsHelp = false;
constexpr bool kPathIsAnArgument = false;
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

CommandLine ended(int status) {
  CommandLine line;
  line.status = status;
  return line;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  // --help or --version anywhere before "--" wins over everything else, the
  // first of them given, as in GNU programs; on Windows /? is --help.
  std::size_t end = 0;  // of the options: the index of "--", or the size
  while (end < arguments.size() && arguments[end] != "--") ++end;
  for (std::size_t i = 0; i < end; ++i) {
    const std::string_view argument = arguments[i];
    if (names(argument, "--help") || (kSlashQuestionIsHelp && argument == "/?"))
      return ended(say(StandardStream::kOutput, kHelp, 0));
    if (names(argument, "--version")) return ended(say(StandardStream::kOutput, kVersion, 0));
  }
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == end) continue;
    const std::string& argument = arguments[i];
    // An option this program lacks (on Windows, one written with a slash
    // too), or any argument where no path is one, is a wrong argument: on
    // Windows one with a character that no file name there holds (a
    // wildcard that cmd, unlike a Linux shell, leaves as it is, say).
    const bool option = i < end && !argument.empty() &&
                        (argument[0] == '-' || (kSlashQuestionIsHelp && argument[0] == '/'));
    const bool no_path = !kPathIsAnArgument || argument.empty() ||
                         argument.find_first_of("*?\"<>|") != std::string::npos;
    if (option || no_path) {
      const std::string usage =
          "quorvelt: unexpected argument '" + argument + "' (see quorvelt --help)\n";
      return ended(say(StandardStream::kError, usage, kUsageStatus));
    }
    paths.push_back(argument);
  }
  if (paths.empty()) return {};
#ifdef _WIN32
  CommandLine line;
  if (paths.size() > 1) {
    line.note = several_paths_note(paths.size());
    return line;
  }
  DroppedPath dropped = answer_of_dropped_path(paths.front());
  line.answer = std::move(dropped.answer);
  line.note = std::move(dropped.note);
  return line;
#else
  return {};
#endif
}

}  // namespace quorvelt
