#!/usr/bin/env bash
# The Windows build: quorvelt.exe cross-built with mingw-w64 and tested under
# wine.  Installs what it needs when missing (as root), then in a directory
# of its own, with a private wine prefix:
#   - builds the Windows tree with warnings as errors and runs its suite (the
#     tests on the simulated machine, under wine, through ctest);
#   - checks that quorvelt.exe needs no DLL beyond Windows' own;
#   - runs the built quorvelt.exe under wine on files, pipes and a
#     pseudo-terminal, by the helpers of the Linux tests (tests/windows/);
#   - makes the ZIP with cpack and checks what it holds: the program with its
#     version resource, icon and manifest (python3-pefile), README-windows.txt,
#     the licence with the notices of the libraries linked into the program,
#     and the manual, set as a manual for Windows and in UTF-16
#     (check_manuals.py).
# Everything it made goes at the end, the wine server included.  Nothing
# depends on the length of TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-8}"

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake make g++ pkg-config
          libgtest-dev libvterm-dev groff-base unzip python3-pefile)
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

wine64=/usr/lib/wine/wine64
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvelt-windows.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
mkdir "$WINEPREFIX"
# The wine server's socket lives in /tmp/wine-*/server-<device>-<inode>,
# named after the prefix; it goes with the prefix.
server="$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))"
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
  for dir in /tmp/wine-*; do
    [ "$(ls -A "$dir" 2>/dev/null)" = "$server" ] && rm -rf "$dir"
  done
  return 0
}
trap finish EXIT

# The prefix, set up before any test: a fresh one says so on standard
# error.  Then a wine server that lives until the end, started with its
# standard streams on /dev/null, and wine's services started by a first
# program: the helper processes of a later start would inherit ctest's
# pipes, and ctest would wait for them.
start=$SECONDS
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
"$wine64" cmd /c exit 0 </dev/null >/dev/null 2>&1
echo "check_windows: wine prefix ready in $((SECONDS - start)) s"

windows="$work/build-windows"
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DQUORVELT_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$windows" -j"$jobs" >/dev/null
# The simulated machine's tests are pure and fail the same way every time;
# a start that wine itself fails now and then (seen once in many runs: a
# test ended in 0.01 s without a line of output) is given a second start.
ctest --test-dir "$windows" -j"$jobs" --output-on-failure --repeat until-pass:2

# One program that needs nothing but Windows.
dlls="$(x86_64-w64-mingw32-objdump -p "$windows/quorvelt.exe" | sed -n 's/^\s*DLL Name: //p' | sort)"
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
    *) echo "check_windows: quorvelt.exe needs $dll" >&2; exit 1 ;;
  esac
done
echo "check_windows: quorvelt.exe imports" $dlls
# The test hooks (a pause between the proof and the patch) are in
# quorvelt_hooked.exe alone, never in the program.
/usr/bin/python3 -c 'import sys; sys.exit("QUORVELT_HOOK_FILE".encode("utf-16-le") in open(sys.argv[1], "rb").read())' \
  "$windows/quorvelt.exe" || { echo "check_windows: quorvelt.exe has the test hooks" >&2; exit 1; }
/usr/bin/python3 -c 'import sys; sys.exit("QUORVELT_HOOK_FILE".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
  "$windows/quorvelt_hooked.exe" || { echo "check_windows: quorvelt_hooked.exe lacks the test hooks" >&2; exit 1; }

# The built program under wine, judged as the Linux binary is.
linux="$work/build-linux"
cmake -S . -B "$linux" -DQUORVELT_WERROR=ON -DBUILD_TESTING=ON \
      -DQUORVELT_WINDOWS_EXE="$windows/quorvelt.exe" >/dev/null
cmake --build "$linux" -j"$jobs" --target quorvelt_windows_tests >/dev/null
# Their folders in one of their own: wine gives a long name a short one by
# a hash, so among many folders of /tmp (the other tests' too) two would
# come to share a short name, and a folder removed by a test could be found
# again under it.
mkdir "$work/tmp"
TMPDIR="$work/tmp" ctest --test-dir "$linux" -R '^wine\.' -j4 --output-on-failure

# The ZIP: the program, the README for Windows, the licence and the manual,
# in one folder; the program in it runs.
step=$SECONDS
(cd "$windows" && cpack -G ZIP >/dev/null)
zip_file="$(ls "$windows"/quorvelt-*-windows-x86_64.zip)"
folder="$(basename "$zip_file" .zip)"
listing="$(unzip -Z1 "$zip_file" | sort)"
expected="$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README-windows.txt" \
                           "$folder/quorvelt-manual.txt" "$folder/quorvelt.exe" | sort)"
if [ "$listing" != "$expected" ]; then
  echo "check_windows: the ZIP holds" $listing >&2
  exit 1
fi
unzip -q "$zip_file" -d "$work/unpacked"
unpacked="$work/unpacked/$folder"
head -n 1 "$unpacked/README-windows.txt" | grep -q '^quorvelt .* for Windows' || {
  echo "check_windows: README-windows.txt does not start with the Windows steps" >&2
  exit 1
}
! grep -q 'ln -s\|apt-get\|sudo' "$unpacked/README-windows.txt" || {
  echo "check_windows: README-windows.txt names Linux commands" >&2
  exit 1
}
# The licence, then the notices of what quorvelt.exe carries, linked
# statically, in Windows' line ends, with no pointer to a Debian path.
/usr/bin/python3 - "$unpacked/LICENSE.txt" LICENSE <<'PY' || exit 1
import re, sys
text = open(sys.argv[1], "rb").read()
licence = open(sys.argv[2], "rb").read().replace(b"\n", b"\r\n")
problems = []
if not text.startswith(licence.rstrip(b"\r\n")):
    problems.append("does not begin with LICENSE")
if text.replace(b"\r\n", b"").count(b"\n") or text.replace(b"\r\n", b"").count(b"\r"):
    problems.append("has line ends other than CR LF")
for name in (b"libstdc++, GCC's C++ library, and libgcc", b"GPL-3+ with the GCC Runtime Library Exception 3.1",
             b"GCC RUNTIME LIBRARY EXCEPTION", b"winpthreads, the POSIX threads library of mingw-w64: MIT",
             b"the mingw-w64 run-time library", b"ZPL-2.1",
             b"Copyright (c) 1986-"):
    if name not in text:
        problems.append("does not name " + name.decode())
if not re.search(rb"Copyright \(c\) [0-9, -]+ (the )?mingw-w64 project", text):
    problems.append("names no copyright of the mingw-w64 project")
if b"/usr/share/" in text:
    problems.append("points to a Debian path")
if problems:
    sys.exit("check_windows: LICENSE.txt " + "; ".join(problems))
print("check_windows: LICENSE.txt names libstdc++, libgcc, winpthreads and the mingw-w64 run-time")
PY
/usr/bin/python3 .ci/check_manuals.py "$unpacked/quorvelt-manual.txt"
/usr/bin/python3 .ci/check_pe_resources.py "$unpacked/quorvelt.exe"
version="$("$wine64" "$unpacked/quorvelt.exe" --version </dev/null | head -1 | tr -d '\r')"
[ "$version" = "quorvelt $(sed -n 's/^project(quorvelt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] || {
  echo "check_windows: the ZIP's program says '$version'" >&2
  exit 1
}
"$wine64" "$unpacked/quorvelt.exe" --help </dev/null | grep -q 'quorvelt-manual.txt, beside quorvelt.exe' || {
  echo "check_windows: the ZIP's program's --help does not name the manual beside it" >&2
  exit 1
}
echo "check_windows: $(basename "$zip_file") holds the program, README, licence and manual ($((SECONDS - step)) s)"
echo "check_windows: passed in $((SECONDS - start)) s"
