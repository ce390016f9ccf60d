#!/usr/bin/env bash
# Checks what a user installs: the install tree (stripped, and gone again by
# the README's uninstall) holds the program and its manual page, the page renders without a warning, the installed program
# patches an image, and the Debian package holds them with the licence, its
# changelog and its metadata and passes lintian.
# Needs: cmake g++ man-db groff-base gzip dpkg-dev (dpkg-deb, dpkg-shlibdeps)
# lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-install}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake -S . -B "$build" -DQUORVELT_WERROR=ON -DBUILD_TESTING=OFF -DQUORVELT_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
prefix="$tmp/prefix"
cmake --install "$build" --strip --prefix "$prefix" >/dev/null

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
# Its sections in the order of man-pages(7), and the subsections a user
# looks for.
grep -E '^[A-Z][A-Z ]*$' "$tmp/page.txt" > "$tmp/headings.txt"
printf '%s\n' NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES NOTES \
  CAVEATS BUGS EXAMPLES "SEE ALSO" | diff - "$tmp/headings.txt" > "$tmp/order.txt" ||
  fail "the manual page's sections are not those of man-pages(7) in its order: $(cat "$tmp/order.txt")"
for heading in "The dialogue" "Paths" "Device names" "Editing keys" "Redirected streams"; do
  grep -q "^   $heading\$" "$tmp/page.txt" || fail "the manual page lacks the subsection $heading"
done
grep -q 'Unzulässiger' "$tmp/page.txt" || fail "the manual page lacks its umlauts"
# One version everywhere: the program's, the page's and the package's.
version="$("$bin" --version | sed -n '1s/^quorvelt //p')"
[ -n "$version" ] || fail "quorvelt --version does not begin with 'quorvelt VERSION'"
grep -q "^quorvelt $version .*QUORVELT(1)\$" "$tmp/page.txt" ||
  fail "the manual page is not that of quorvelt $version: $(tail -n 1 "$tmp/page.txt")"
grep -q -- '--version' "$tmp/page.txt" || fail "the manual page does not name --version"
# The licence travels with the program.
copyright="$prefix/share/doc/quorvelt/copyright"
[ -f "$copyright" ] || fail "no share/doc/quorvelt/copyright in the install tree"

# The installed program does the job, answered from a redirected input.
head -c 174848 /dev/zero > "$tmp/u4c-brit.d64"
(cd "$tmp" && printf '\r' | "$bin" > out.txt) || fail "the installed quorvelt failed"
[ "$(od -An -tx1 -j73214 -N5 "$tmp/u4c-brit.d64" | tr -d ' ')" = 0000010200 ] ||
  fail "the installed quorvelt did not patch the image"

# The README's install: stripped, and removed again by its manifest.
if command -v readelf >/dev/null; then
  ! readelf -S "$bin" | grep -q '\.symtab' || fail "cmake --install --strip left the symbols in"
fi
xargs -d '\n' rm -f < "$build/install_manifest.txt"
[ -z "$(find "$prefix" -type f)" ] || fail "the manifest's uninstall left $(find "$prefix" -type f)"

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
  for file in copyright changelog.Debian.gz; do
    grep -q "\./usr/share/doc/quorvelt/$file\$" "$tmp/contents.txt" ||
      fail "the package lacks usr/share/doc/quorvelt/$file"
  done
  for field in Package Version Architecture Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
  done
  [[ "$(dpkg-deb -f "$deb" Version)" == "$version"-* ]] ||
    fail "the package's version $(dpkg-deb -f "$deb" Version) is not of quorvelt $version"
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
  # Debian's own checks: no error and no warning that is not overridden
  # (packaging/lintian-overrides says why for each override).
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" > "$tmp/lintian.txt" 2> "$tmp/lintian-err.txt" ||
      fail "lintian: $(cat "$tmp/lintian.txt" "$tmp/lintian-err.txt")"
    ! grep -q '^[EW]:' "$tmp/lintian.txt" || fail "lintian: $(cat "$tmp/lintian.txt")"
    echo "check_install: lintian passes the package"
  else
    echo "check_install: lintian is not installed; the package is not linted"
  fi
  echo "check_install: $(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Architecture Section | tr '\n' ' ')"
fi
echo "check_install: install tree, manual page and package are in order"
