#!/usr/bin/env bash
# Checks the set-up a newcomer meets: a fresh copy of the tree, configured on
# a machine without the tests' and benchmarks' packages (they are hidden from
# CMake and pkg-config here), builds the program, says in one line what it
# leaves out, and the program runs the dialogue and patches an image.  Asking
# for the tests without their packages stops the configure; run-tests.sh,
# started by a user who is not root on a machine that lacks them, prints the
# apt-get line and builds nothing.
# Needs: cmake g++ make, and git to copy the tree (else it copies the folder).
set -euo pipefail
cd "$(dirname "$0")/.."

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_fresh_setup: $*" >&2; exit 1; }

# The tree as a fresh clone has it, with what is not committed yet: the
# tracked files and the new ones git does not ignore.
src="$tmp/src"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' -cf - . | tar -xf - -C "$src"
fi

# Nothing optional to be found: GoogleTest, Google Benchmark and libtinfo
# hidden from find_package, pkg-config looking in an empty folder.
mkdir -p "$tmp/no-pkgconfig"
hidden=(env -u PKG_CONFIG_PATH PKG_CONFIG_LIBDIR="$tmp/no-pkgconfig")
hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_Tinfo=ON)

# The README's build command.
build="$tmp/build"
"${hidden[@]}" cmake --no-warn-unused-cli -S "$src" -B "$build" "${hide[@]}" -DQUORVELT_WERROR=ON \
  > "$tmp/configure.txt" 2>&1 || fail "configuring failed: $(cat "$tmp/configure.txt")"
summary="$(grep '^-- quorvelt:' "$tmp/configure.txt" || true)"
[ "$(printf '%s\n' "$summary" | grep -c .)" = 1 ] ||
  fail "configuring should say in one line what is left out, not: $summary"
for word in terminfo libtinfo libncurses-dev tests GoogleTest libvterm ./run-tests.sh \
            benchmarks -DQUORVELT_BENCH=ON; do
  [[ "$summary" == *"$word"* ]] || fail "the configure line does not name $word: $summary"
done
! grep -qi 'warning' "$tmp/configure.txt" || fail "configuring warns: $(cat "$tmp/configure.txt")"
cmake --build "$build" -j"${JOBS:-$(nproc)}" > "$tmp/build.txt" 2>&1 ||
  fail "building failed: $(tail -n 30 "$tmp/build.txt")"
[ -x "$build/quorvelt" ] || fail "the build made no quorvelt"
[ ! -e "$build/tests" ] && [ ! -e "$build/bench" ] || fail "tests or benchmarks were built"

# The program does the job: Enter on a redirected input takes the default
# image in the working directory.
run="$tmp/run"
mkdir -p "$run"
head -c 174848 /dev/zero | tr '\0' '\345' > "$run/u4c-brit.d64"
status=0
(cd "$run" && printf '\r' | "$build/quorvelt" > "$tmp/out.txt") || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
printf '%s\r\n' 'WARNING !! this CHNGES the file whose name you give now!!' \
  'Make sure it IS a Ultima IV britannia disk .d64-image !!' '' \
  'Path to disk image of U4 britannia disk' > "$tmp/expected.txt"
printf '%s\r\n' '(e.g. c:\emulator\ultima\u4c-brit.d64 )? ' >> "$tmp/expected.txt"
cmp -s "$tmp/out.txt" "$tmp/expected.txt" ||
  fail "the dialogue is not as expected: $(od -c "$tmp/out.txt" | head -n 20)"
changes="$(head -c 174848 /dev/zero | tr '\0' '\345' | cmp -l - "$run/u4c-brit.d64" | tr -s ' ')" || true
[ "$changes" = " 73216 345 0
 73217 345 1
 73218 345 2" ] || fail "the image changed otherwise than in its three bytes: $changes"
[ "$(stat -c %s "$run/u4c-brit.d64")" = 174848 ] || fail "the image changed its size"

# Asked for, the tests need their packages: the configure stops and names them.
if "${hidden[@]}" cmake -S "$src" -B "$tmp/asked" "${hide[@]}" -DBUILD_TESTING=ON \
     > "$tmp/asked.txt" 2>&1; then
  fail "asking for the tests without GoogleTest did not stop the configure"
fi
grep -q GTest "$tmp/asked.txt" || fail "the stopped configure does not name GTest: $(cat "$tmp/asked.txt")"
# The same build folder, asked again once the packages are there, takes them.
if [ -n "$(pkg-config --list-all 2>/dev/null | grep '^vterm')" ] &&
   cmake -S "$src" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_Tinfo=OFF -DBUILD_TESTING=ON > "$tmp/later.txt" 2>&1; then
  grep -q '^-- quorvelt: .*leaves out the benchmarks' "$tmp/later.txt" &&
    ! grep -q 'leaves out the tests' "$tmp/later.txt" ||
    fail "once there, the packages are not taken: $(grep quorvelt "$tmp/later.txt")"
fi

# run-tests.sh as a user who is not root, on a machine that lacks the tests'
# packages (dpkg-query says so for every one): the apt-get line, and no build.
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  mkdir -p "$tmp/bin"
  printf '#!/bin/sh\nexit 1\n' > "$tmp/bin/dpkg-query"
  chmod 755 "$tmp" "$tmp/bin" "$tmp/bin/dpkg-query"
  chmod -R a+rX "$src"
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$tmp/bin:$PATH" \
    BUILD_DIR="$tmp/user-build" "$src/run-tests.sh" > "$tmp/user.txt" 2>&1 || status=$?
  [ "$status" != 0 ] || fail "run-tests.sh went on without the packages"
  grep -q '^  sudo apt-get install .*libncurses-dev libgtest-dev libgmock-dev libvterm-dev' "$tmp/user.txt" ||
    fail "run-tests.sh did not print the apt-get line: $(cat "$tmp/user.txt")"
  [ ! -e "$tmp/user-build" ] || fail "run-tests.sh configured without the packages"
fi
echo "check_fresh_setup: without the optional packages the program builds, runs and patches"
