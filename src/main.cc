// quorvelt: patches three bytes of the Ultima IV britannia disk image.
#include <string>
#include <vector>

#include "command_line.h"
#include "patch/procedure.h"
#include "run/run.h"
#ifdef _WIN32
#include "platform/windows/windows_machine.h"
#include "platform/windows/windows_paths.h"
#else
#include "platform/posix/posix_machine.h"
#endif

namespace {

// The machine of the system the program is built for.
std::unique_ptr<quorvelt::Platform> make_machine() {
#ifdef _WIN32
  return quorvelt::make_windows_machine();
#else
  return quorvelt::make_posix_machine();
#endif
}

int run_program(const std::vector<std::string>& arguments) {
  const quorvelt::CommandLine line = quorvelt::read_command_line(arguments);
  if (line.status >= 0) return line.status;
  const std::unique_ptr<quorvelt::Platform> platform = make_machine();
  if (!line.note.empty()) platform->notes().set_command_line_note(line.note);
  quorvelt::Run run(*platform);
  run.input().begin_with(line.answer);
  run.start_up(quorvelt::patch_procedure());
}

}  // namespace

#ifdef _WIN32
// The arguments as Windows holds them, in UTF-16: the path of a file
// dropped on the program keeps every character of its name.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(quorvelt::utf8_of(argv[i]));
  return run_program(arguments);
}
#else
int main(int argc, char** argv) { return run_program({argv + 1, argv + argc}); }
#endif
