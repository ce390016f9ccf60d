#!/usr/bin/env bash
# Checks what a user installs: the line configuring prints on what the
# build leaves out; the install tree (stripped, and gone again, folders and
# all, by the README's uninstall) holds the program and its manual page, the
# page renders without a warning, the installed program patches an image;
# the Debian package holds them with the licence (naming what the static
# program carries), its changelog and its metadata, dpkg installs and
# removes it without a trace, and it passes lintian -I.
# Needs: cmake g++ man-db groff-base gzip dpkg-dev (dpkg-deb, dpkg-shlibdeps)
# lintian; libncurses-dev, and libgtest-dev libvterm-dev pkg-config for the
# configure lines that have libtinfo and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-install}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }

# The configure line on what the build leaves out, with and without the
# tests and libtinfo: each part named in full, "a, b and c".
tinfo_part="terminfo (libtinfo not found: apt-get install libncurses-dev)"
tests_part="the tests (-DBUILD_TESTING=ON, with GoogleTest, libvterm and pkg-config: ./run-tests.sh installs them, then builds and runs the tests in build-tests/)"
bench_part="the benchmarks (-DQUORVELT_BENCH=ON)"
for tests in OFF ON; do
  for tinfo in without with; do
    if [ "$tests" = ON ] && ! { installed libgtest-dev && installed libvterm-dev && installed pkg-config; }; then
      echo "check_install: no GoogleTest or libvterm here; the configure line with the tests is not checked"
      continue
    fi
    if [ "$tinfo" = with ] && ! installed libncurses-dev; then
      echo "check_install: no libncurses-dev here; the configure line with libtinfo is not checked"
      continue
    fi
    parts=()
    hide=()
    if [ "$tinfo" = without ]; then
      parts+=("$tinfo_part")
      hide=(-DCMAKE_DISABLE_FIND_PACKAGE_Tinfo=ON)
    fi
    [ "$tests" = ON ] || parts+=("$tests_part")
    parts+=("$bench_part")
    expected="-- quorvelt: the build leaves out "
    for ((i = 0; i < ${#parts[@]}; i++)); do
      if ((i > 0)); then
        if ((i == ${#parts[@]} - 1)); then expected+=" and "; else expected+=", "; fi
      fi
      expected+="${parts[i]}"
    done
    configured="$tmp/configure-$tests-$tinfo"
    cmake -S . -B "$configured" -DBUILD_TESTING="$tests" "${hide[@]}" > "$configured.txt" 2>&1 ||
      fail "configuring with tests $tests, $tinfo libtinfo failed: $(cat "$configured.txt")"
    line="$(grep '^-- quorvelt: the build' "$configured.txt" || true)"
    [ "$line" = "$expected" ] ||
      fail "configured with tests $tests, $tinfo libtinfo, the line is
  $line
not
  $expected"
    rm -rf "$configured"
  done
done

cmake -S . -B "$build" -DQUORVELT_WERROR=ON -DBUILD_TESTING=OFF -DQUORVELT_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
# A prefix in use, as Debian's /usr/local is: bin/ with another program in
# it, share/man/ without man1/, no share/doc/.  The uninstall below leaves it
# as it was.
prefix="$tmp/prefix"
mkdir -p "$prefix/bin" "$prefix/share/man"
: > "$prefix/bin/another-program"
(cd "$prefix" && find . | sort) > "$tmp/prefix-before.txt"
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
# The licence travels with the program, and names what the fully static
# program carries: glibc, GCC's run-time libraries and libtinfo, each with
# its licence's text.
copyright="$prefix/share/doc/quorvelt/copyright"
[ -f "$copyright" ] || fail "no share/doc/quorvelt/copyright in the install tree"
if readelf -d "$bin" 2>/dev/null | grep -q NEEDED; then
  fail "the default build's program is not fully static: $(readelf -d "$bin" | grep NEEDED)"
fi
for name in "the GNU C Library (glibc): LGPL-2.1+" "libstdc++, GCC's C++ library: GPL-3+ with GCC-exception-3.1" \
            "libgcc, GCC's low-level run-time library" "libtinfo, the terminfo library of ncurses: MIT/X11"; do
  grep -qF -- "$name" "$copyright" || fail "the copyright does not name $name"
done
for licence in Expat LGPL-2.1+ "GPL-3+ with GCC-exception-3.1" MIT/X11; do
  # Each licence is named in a Files paragraph, and has a paragraph of its
  # own, with its text.
  grep -qE "^License: (.* and )?${licence//+/\\+}( and .*)?$" "$copyright" ||
    fail "no Files paragraph of the copyright names $licence"
  awk -v name="License: $licence" '$0 == name { getline; found = /^ [^ ]/ } END { exit !found }' \
    "$copyright" || fail "the copyright has no text for $licence"
done
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$copyright" || fail "the copyright lacks the GCC Runtime Library Exception"
grep -q '/usr/share/common-licenses/LGPL-2.1' "$copyright" &&
  grep -q '/usr/share/common-licenses/GPL-3' "$copyright" ||
  fail "the copyright does not point to the full texts of the LGPL and the GPL"
# Machine-readable: fields and their continuation lines, paragraphs parted
# by one blank line.
awk 'NR == 1 && !/^Format: / { exit 1 }
     /^$/ { if (blank) exit 1; blank = 1; next }
     { blank = 0 }
     !/^[A-Za-z-]+:( |$)/ && !/^ / { exit 1 }' "$copyright" ||
  fail "the copyright is not in the machine-readable format: $(cat "$copyright")"

# The installed program does the job, answered from a redirected input.
head -c 174848 /dev/zero > "$tmp/u4c-brit.d64"
(cd "$tmp" && printf '\r' | "$bin" > out.txt) || fail "the installed quorvelt failed"
[ "$(od -An -tx1 -j73214 -N5 "$tmp/u4c-brit.d64" | tr -d ' ')" = 0000010200 ] ||
  fail "the installed quorvelt did not patch the image"

# The README's install: stripped, and removed again by its uninstall, with
# the folders the install created, and nothing else.
if command -v readelf >/dev/null; then
  ! readelf -S "$bin" | grep -q '\.symtab' || fail "cmake --install --strip left the symbols in"
fi
cmake --build "$build" --target uninstall > "$tmp/uninstall.txt" ||
  fail "the uninstall failed: $(cat "$tmp/uninstall.txt")"
(cd "$prefix" && find . | sort) | diff "$tmp/prefix-before.txt" - > "$tmp/left.txt" ||
  fail "the uninstall did not leave the prefix as it was before the install: $(cat "$tmp/left.txt")"
# A fresh prefix: the uninstall removes every folder the install made.
cmake --install "$build" --prefix "$tmp/fresh" >/dev/null
cmake --build "$build" --target uninstall >/dev/null
[ -z "$(find "$tmp/fresh" -mindepth 1)" ] ||
  fail "the uninstall left in a fresh prefix: $(find "$tmp/fresh" -mindepth 1)"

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
  "$root/usr/bin/quorvelt" < /dev/null > "$tmp/deb-out.txt" 2> "$tmp/deb-err.txt" && status=0 || status=$?
  [ "$status" = 62 ] || fail "the packaged quorvelt ended with $status on an empty input, not 62"
  # Stripped as dh_strip strips, and still the program that patches.
  if command -v readelf >/dev/null; then
    ! readelf -S "$root/usr/bin/quorvelt" | grep -qE '\.comment|\.note[[:space:]]|\.symtab' ||
      fail "the packaged program keeps sections dh_strip removes: $(readelf -S "$root/usr/bin/quorvelt" | grep -E 'comment|note|symtab')"
  fi
  mkdir "$tmp/deb-run"
  head -c 174848 /dev/zero > "$tmp/deb-run/u4c-brit.d64"
  (cd "$tmp/deb-run" && printf '\r' | "$root/usr/bin/quorvelt" > out.txt) ||
    fail "the packaged quorvelt failed to patch"
  [ "$(od -An -tx1 -j73214 -N5 "$tmp/deb-run/u4c-brit.d64" | tr -d ' ')" = 0000010200 ] ||
    fail "the packaged quorvelt did not patch the image"
  # Every Files pattern of the copyright names files the package has.
  sed -n 's/^Files: //p' "$root/usr/share/doc/quorvelt/copyright" | while read -r pattern; do
    found=""
    while read -r file; do
      # shellcheck disable=SC2053
      [[ "$file" == $pattern ]] && { found=1; break; }
    done < <(sed -n 's|^.* \./||p' "$tmp/contents.txt")
    [ -n "$found" ] || fail "the copyright's Files: $pattern names no file of the package"
  done
  # The source of the glibc linked in, which its licence (LGPL) asks for.
  if installed libc6-dev; then
    glibc="glibc (= $(dpkg-query -W -f='${source:Version}' libc6-dev))"
    [ "$(dpkg-deb -f "$deb" Built-Using)" = "$glibc" ] ||
      fail "the package's Built-Using is '$(dpkg-deb -f "$deb" Built-Using)', not '$glibc'"
  fi
  "${dpkg_root[@]}" -r quorvelt > "$tmp/dpkg.txt" 2>&1 || fail "dpkg -r failed: $(cat "$tmp/dpkg.txt")"
  left="$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
            -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*")"
  [ -z "$left" ] || fail "dpkg -r left behind: $left"
  # Debian's own checks, informational tags included: none that is not
  # overridden (packaging/lintian-overrides says why for each override).
  if command -v lintian >/dev/null; then
    lintian -I --show-overrides --fail-on error,warning,info "$deb" > "$tmp/lintian.txt" \
      2> "$tmp/lintian-err.txt" || true
    # Whether GCC leaves pieces of strings that read as misspellings
    # depends on the strings of the day: that override may go unused.
    grep -E '^[EWI]:' "$tmp/lintian.txt" |
      grep -v '^I: quorvelt: unused-override spelling-error-in-binary ' > "$tmp/tags.txt" || true
    [ ! -s "$tmp/tags.txt" ] || fail "lintian: $(cat "$tmp/tags.txt" "$tmp/lintian-err.txt")"
    # The misspellings overridden are pieces of strings, none a word of
    # ours.
    sed -n 's/^O: quorvelt: spelling-error-in-binary \([^ ]*\) .*/\1/p' "$tmp/lintian.txt" |
      while read -r word; do
        ! grep -rqwF -- "$word" src ||
          fail "lintian finds the misspelling '$word', which is in our sources: $(grep -rnwF -- "$word" src | head -n 3)"
      done
    echo "check_install: lintian -I passes the package"
  else
    echo "check_install: lintian is not installed; the package is not linted"
  fi
  echo "check_install: $(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Architecture Section | tr '\n' ' ')"
fi
echo "check_install: install tree, manual page and package are in order"
