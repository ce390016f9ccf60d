#!/usr/bin/env bash
# Builds quorvelt with its tests and runs every one of them, on a fresh
# Debian machine too:
#
#   ./run-tests.sh [CMAKE-OPTION...]      e.g. ./run-tests.sh -DQUORVELT_WERROR=ON
#
# First the Debian packages that the tests need and the machine lacks: run as
# root, it installs them (apt-get); run as anyone else, it prints the one
# apt-get line that installs them and stops.  Then it configures build-tests/ with
# the tests asked for, builds it and runs the whole CTest suite.
# BUILD_DIR sets the build directory, JOBS the number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
build="${BUILD_DIR:-build-tests}"
jobs="${JOBS:-$(nproc)}"

# Package, and the command it brings where a command tells (a tool from
# elsewhere will do as well).  strace is for the test that a patched image
# is flushed to the disk before it is closed; libncurses-dev brings libtinfo,
# so that the program is built with the terminal descriptions and their
# tests run.  The rest are the terminal emulators that the program is tried
# in (tests/terminals/): a virtual X display, keys typed into it and its
# screenshots, xterm, rxvt-unicode, st, VTE for Debian's python, tmux, and
# a font for the emulators that draw with fontconfig; kitty and Alacritty
# (drawn by Mesa's software GL), Konsole, mlterm, zutty, qterminal, pterm,
# xfce4-terminal and GNU screen on the X display; foot on a headless
# Wayland display (sway, its keys by wtype, its screenshots by grim); zsh
# and fish for the job control beside bash.
needed=(cmake:cmake g++:g++ make:make pkg-config:pkg-config strace:strace
        libncurses-dev: libgtest-dev: libgmock-dev: libvterm-dev:
        xvfb:Xvfb xdotool:xdotool x11-apps:xwd xterm:xterm rxvt-unicode:urxvt
        stterm:stterm python3-gi: gir1.2-vte-2.91: tmux:tmux fonts-dejavu-core:
        kitty:kitty alacritty:alacritty libgl1-mesa-dri: konsole:konsole mlterm:mlterm
        zutty:zutty qterminal:qterminal pterm:pterm xfce4-terminal:xfce4-terminal
        screen:screen foot:foot sway:sway grim:grim wtype:wtype zsh:zsh fish:fish)
missing=()
if command -v dpkg-query >/dev/null; then
  for entry in "${needed[@]}"; do
    package="${entry%%:*}"
    command="${entry#*:}"
    if [ -n "$command" ] && command -v "$command" >/dev/null; then continue; fi
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      missing+=("$package")
  done
else
  echo "run-tests.sh: not a Debian system; the tests need GoogleTest, libvterm and pkg-config" >&2
fi

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "run-tests.sh: the tests need packages this machine lacks; install them with" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "run-tests.sh: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -DBUILD_TESTING=ON "$@"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
