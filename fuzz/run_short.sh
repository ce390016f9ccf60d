#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each one for a bounded time on its
# seed corpus.  FUZZ_SECONDS sets the time per target (default 25).  New
# inputs go to a scratch directory; the seed corpus stays as it is.  A crash
# leaves its input in build-fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-25}"
jobs="${JOBS:-$(nproc)}"
targets=(canonicalize_path component_lookup line_input line_editor key_decoder)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUORVELT_FUZZ=ON \
  -DBUILD_TESTING=OFF -DQUORVELT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
summary=""
for t in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  log="build-fuzz/fuzz_$t.log"
  start=$(date +%s)
  if ! ./build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/"$t"- \
        "$scratch" fuzz/corpus/"$t" >"$log" 2>&1; then
    status=1
    echo "fuzz_$t FAILED; see $log"
    tail -n 40 "$log"
  fi
  end=$(date +%s)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+="fuzz_$t: ${runs:-?} executions in $((end - start)) s"$'\n'
  rm -rf "$scratch"
done
printf '%s' "$summary"
exit "$status"
