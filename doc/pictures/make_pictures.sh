#!/usr/bin/env bash
# Makes doc/pictures/terminal.png (the dialogue in xterm on a virtual X display) and page.png (the
# web page in Debian's chromium, an image patched) from real runs of the built program and page.
# Run: doc/pictures/make_pictures.sh [BUILD [BUILD_WEB]]   (or QUORVELT_BUILD, QUORVELT_BUILD_WEB)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
jobs="${JOBS:-$(nproc)}"

absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
build="$(absolute "${1:-${QUORVELT_BUILD:-$repo/build}}")"
build_web="$(absolute "${2:-${QUORVELT_BUILD_WEB:-$repo/build-web}}")"
out="${QUORVELT_PICTURES:-$here}"

# What each picture needs, as package:command; nothing is installed here.
needed=(python3:python3 xvfb:Xvfb xdotool:xdotool x11-apps:xwd xterm:xterm chromium:chromium)
missing=()
for entry in "${needed[@]}"; do
  command -v "${entry#*:}" >/dev/null || missing+=("${entry%%:*}")
done
fc-list 'DejaVu Sans Mono' family 2>/dev/null | grep -q . || missing+=(fonts-dejavu-core)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "make_pictures: missing packages; as root:" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "make_pictures: node and npm are needed (from nodejs.org or NodeSource; Debian's conflict)" >&2
  exit 1
fi
if [ ! -d "$repo/tests/web/node_modules/playwright-core" ]; then
  echo "make_pictures: playwright-core is missing; run: npm ci --prefix \"$repo/tests/web\"" >&2
  exit 1
fi

# The program and the page, built where they are missing and the tools are there.
if [ ! -x "$build/quorvelt" ]; then
  if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
    echo "make_pictures: no $build/quorvelt; build it: cmake -S \"$repo\" -B \"$build\" && cmake --build \"$build\" -j$jobs" >&2
    exit 1
  fi
  echo "make_pictures: building the program in $build"
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
fi
if [ ! -f "$build_web/quorvelt.html" ]; then
  if ! command -v emcmake >/dev/null; then
    echo "make_pictures: no $build_web/quorvelt.html; with emscripten (apt-get install emscripten)," \
         "build it: emcmake cmake -S \"$repo\" -B \"$build_web\" && cmake --build \"$build_web\" -j$jobs" >&2
    exit 1
  fi
  echo "make_pictures: building the page in $build_web"
  emcmake cmake -S "$repo" -B "$build_web" >/dev/null
  cmake --build "$build_web" -j"$jobs" >/dev/null
fi

python3 "$here/terminal_shot.py" "$build/quorvelt" "$out/terminal.png"
node "$here/page_shot.js" "$build_web/quorvelt.html" "$out/page.png"
for picture in "$out/terminal.png" "$out/page.png"; do
  echo "make_pictures: $picture, $(wc -c <"$picture") bytes"
done
