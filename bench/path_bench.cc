// canonicalize_path on the names a user types, with current drive C: and
// current directory EMU.  The machine is the simulated one, so the figures
// are those of the path rules themselves plus the two platform queries of a
// relative name, without any file system below.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "files/path_rules.h"
#include "platform/sim/sim_machine.h"

namespace {

struct Case {
  const char* label;
  std::string_view name;
};

// A 128-character absolute path: as long as a canonical path may be, in
// components that need no cutting.
std::string longest_path() {
  std::string path = "C:";
  while (path.size() + 9 <= 128) path += "\\DIRNAME8";
  while (path.size() < 128) path += 'X';
  return path;
}

std::unique_ptr<quorvelt::SimMachine> fresh_machine() {
  auto machine = std::make_unique<quorvelt::SimMachine>();
  machine->directories.insert("C:\\EMU");
  machine->current_directories[3] = "EMU";
  return machine;
}

void canonicalize(benchmark::State& state, std::string name) {
  auto machine = fresh_machine();
  std::uint64_t refused = 0;
  std::uint64_t since_fresh = 0;
  for (auto _ : state) {
    try {
      quorvelt::CanonicalName result = quorvelt::canonicalize_path(*machine, name);
      benchmark::DoNotOptimize(result);
    } catch (const quorvelt::RaisedError&) {
      ++refused;
    }
    // The simulated machine logs every call it serves; a fresh one now and
    // then keeps that log from growing without bound.
    if (++since_fresh == 4096) {
      state.PauseTiming();
      machine = fresh_machine();
      since_fresh = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(name.size()));
  state.counters["refused"] =
      benchmark::Counter(static_cast<double>(refused) / static_cast<double>(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::string kLongest = longest_path();
  const Case cases[] = {
      {"default", ".\\u4c-brit.d64"},
      {"relative", "u4c-brit.d64"},
      {"prompt_example", "c:\\emulator\\ultima\\u4c-brit.d64"},
      {"long_name_cut", "verylongfilename"},
      {"long_extension_cut", "name.extension"},
      {"dot_dot", "a\\b\\..\\..\\u4c-brit.d64"},
      {"longest_absolute", kLongest},
      {"device", "KYBD:"},
      {"refused_64", "u4c-britannia.d64"},
  };
  for (const Case& c : cases)
    benchmark::RegisterBenchmark((std::string("canonicalize_path/") + c.label).c_str(),
                                 canonicalize, std::string(c.name));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
