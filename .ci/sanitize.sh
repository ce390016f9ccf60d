#!/usr/bin/env bash
# The whole test suite once more, built with the address and
# undefined-behaviour sanitizers; any report fails the run.  Of the real
# terminal emulators only xterm, VTE and tmux: the others take the same
# paths through the program (which the pseudo-terminal tests cover) and
# would only double the emulators' minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake -S . -B build-asan -DQUORVELT_WERROR=ON -DQUORVELT_SANITIZE=ON -DBUILD_TESTING=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" \
      -E '^Terminals\.(urxvt|st|screen|kitty|alacritty|konsole|mlterm|zutty|qterminal|pterm|xfce4-terminal|foot)\.'
