#!/usr/bin/env bash
# The page: quorvelt built with emscripten into one HTML file and tested in
# the three browser engines that Debian has.  Installs what it needs when
# missing (as root: emscripten, node and npm, Debian's chromium, firefox-esr,
# WebKitGTK's MiniBrowser and WebKitWebDriver, Xvfb, GoogleTest's sources,
# and playwright-core, puppeteer-core, selenium-webdriver and axe-core from
# tests/web's lock file; no browser is downloaded), then in a directory of
# its own:
#   - builds the page and the simulated machine's tests with emscripten,
#     warnings as errors, and runs those tests under node (ctest);
#   - runs the page's tests in chromium, firefox-esr and WebKitGTK, the same
#     cases in each (tests/web, through ctest of a Linux build that gives
#     them the simulated PC's screens), and the font's table;
#   - prints the benchmark's figures per engine (bench/web_page_bench.js).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-4}"

# Package, and the command it brings where a command tells (node and npm
# from elsewhere will do as well).
needed=(emscripten:emcc nodejs:node npm:npm chromium:chromium firefox-esr:firefox-esr
        webkit2gtk-driver:WebKitWebDriver libwebkit2gtk-4.1-0: xvfb:Xvfb python3:python3
        googletest: cmake:cmake make:make
        g++:g++ pkg-config:pkg-config libgtest-dev: libgmock-dev: libvterm-dev:)
missing=()
for entry in "${needed[@]}"; do
  package="${entry%%:*}"
  command="${entry#*:}"
  if [ -n "$command" ] && command -v "$command" >/dev/null; then continue; fi
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

start=$SECONDS
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvelt-web.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The README's command, with the tests asked for.
web="$work/build-web"
emcmake cmake -S . -B "$web" -DQUORVELT_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$web" -j"$jobs" >/dev/null
ctest --test-dir "$web" --output-on-failure
echo "check_web: the page and its wasm tests built and run in $((SECONDS - start)) s"

linux="$work/build-linux"
cmake -S . -B "$linux" -DQUORVELT_WERROR=ON -DBUILD_TESTING=ON \
      -DQUORVELT_WEB_PAGE="$web/quorvelt.html" >/dev/null
cmake --build "$linux" -j"$jobs" --target quorvelt_sim_screen >/dev/null
ctest --test-dir "$linux" -R '^web\.' --output-on-failure -j2
echo "check_web: the page's tests in three engines passed at $((SECONDS - start)) s"

ROUNDS="${ROUNDS:-10}" QUORVELT_PAGE="$web/quorvelt.html" QUORVELT_PROGRAM_JS="$web/quorvelt.js" \
  node bench/web_page_bench.js
echo "check_web: passed in $((SECONDS - start)) s"
