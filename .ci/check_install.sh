#!/usr/bin/env bash
# Checks what a user installs: the install tree holds the program and its
# manual page, the page renders without a warning, the installed program
# patches an image, and the Debian package holds both with its metadata.
# Needs: cmake g++ man-db groff-base gzip dpkg-dev (dpkg-deb, dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-install}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake -S . -B "$build" -DQUORVELT_WERROR=ON -DBUILD_TESTING=OFF -DQUORVELT_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

bin="$prefix/bin/quorvelt"
page="$prefix/share/man/man1/quorvelt.1.gz"
[ -x "$bin" ] || fail "no executable bin/quorvelt in the install tree"
[ -f "$page" ] || fail "no share/man/man1/quorvelt.1.gz in the install tree"
gzip -t "$page" || fail "the manual page is not a valid gzip file"

# The page renders at the usual width without a warning from man, groff or tbl.
MANWIDTH=80 man --warnings -l "$page" > "$tmp/page.txt" 2> "$tmp/warnings.txt" ||
  fail "man -l failed: $(cat "$tmp/warnings.txt")"
[ ! -s "$tmp/warnings.txt" ] || fail "man -l warns: $(cat "$tmp/warnings.txt")"
zcat "$page" | groff -man -t -ww -z 2> "$tmp/groff.txt" || true
[ ! -s "$tmp/groff.txt" ] || fail "groff warns: $(cat "$tmp/groff.txt")"
for heading in NAME SYNOPSIS DESCRIPTION PATHS "DEVICE NAMES" "EDITING KEYS" \
               "REDIRECTED STREAMS" ERRORS "EXIT STATUS" TERMINAL; do
  grep -q "^$heading\$" "$tmp/page.txt" || fail "the manual page lacks the section $heading"
done
grep -q 'Unzulässiger Dateiname' "$tmp/page.txt" || fail "the manual page lacks its umlauts"

# The installed program does the job, answered from a redirected input.
head -c 174848 /dev/zero > "$tmp/u4c-brit.d64"
(cd "$tmp" && printf '\r' | "$bin" > out.txt) || fail "the installed quorvelt failed"
[ "$(od -An -tx1 -j73214 -N5 "$tmp/u4c-brit.d64" | tr -d ' ')" = 0000010200 ] ||
  fail "the installed quorvelt did not patch the image"

# The Debian package, built from the same tree.
if command -v dpkg-deb >/dev/null; then
  rm -f "$build"/quorvelt_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  debs=("$build"/quorvelt_*.deb)
  deb="${debs[0]}"
  [ -f "$deb" ] || fail "cpack made no .deb"
  dpkg-deb -c "$deb" > "$tmp/contents.txt"
  grep -q '\./usr/bin/quorvelt$' "$tmp/contents.txt" || fail "the package lacks usr/bin/quorvelt"
  grep -q '\./usr/share/man/man1/quorvelt.1.gz$' "$tmp/contents.txt" ||
    fail "the package lacks the manual page"
  for field in Package Version Architecture Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
  done
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package's architecture is not the machine's"
  # Installed and removed by dpkg itself, in a scratch root of its own.
  root="$tmp/root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : > "$root/var/lib/dpkg/status"
  dpkg_root=(dpkg --root="$root" --admindir="$root/var/lib/dpkg" --log=/dev/null)
  "${dpkg_root[@]}" -i "$deb" > "$tmp/dpkg.txt" 2>&1 || fail "dpkg -i failed: $(cat "$tmp/dpkg.txt")"
  [ -x "$root/usr/bin/quorvelt" ] || fail "dpkg -i left no /usr/bin/quorvelt"
  MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quorvelt.1.gz" > /dev/null 2> "$tmp/warnings.txt"
  [ ! -s "$tmp/warnings.txt" ] || fail "the packaged page warns: $(cat "$tmp/warnings.txt")"
  "$root/usr/bin/quorvelt" < /dev/null > "$tmp/deb-out.txt" && status=0 || status=$?
  [ "$status" = 62 ] || fail "the packaged quorvelt ended with $status on an empty input, not 62"
  "${dpkg_root[@]}" -r quorvelt > "$tmp/dpkg.txt" 2>&1 || fail "dpkg -r failed: $(cat "$tmp/dpkg.txt")"
  [ ! -e "$root/usr/bin/quorvelt" ] || fail "dpkg -r left /usr/bin/quorvelt behind"
  echo "check_install: $(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Architecture Section | tr '\n' ' ')"
fi
echo "check_install: install tree, manual page and package are in order"
