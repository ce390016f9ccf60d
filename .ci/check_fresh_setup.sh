#!/usr/bin/env bash
# Checks the set-up a newcomer meets: a fresh copy of the tree, configured on
# a machine without the tests' and benchmarks' packages (they are hidden from
# CMake and pkg-config here), builds the program, says in one line what it
# leaves out, and the program runs the dialogue and patches an image.  Asking
# for the tests without their packages stops the configure; run-tests.sh,
# started by a user who is not root on a machine that lacks them, prints the
# apt-get line and builds nothing.  Then the README's own commands, run as
# written by a newcomer in a home of their own: from the clone to a patched
# image (its time printed), the scripted line, the page's build where
# emscripten is there, the install and uninstall, and, as root, the Debian
# package installed and removed.
# Needs: cmake g++ make git, and dpkg-dev for the package.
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
  grep -q '^  apt-get install .*libncurses-dev libgtest-dev libgmock-dev libvterm-dev' "$tmp/user.txt" ||
    fail "run-tests.sh did not print the apt-get line: $(cat "$tmp/user.txt")"
  [ ! -e "$tmp/user-build" ] || fail "run-tests.sh configured without the packages"
fi
echo "check_fresh_setup: without the optional packages the program builds, runs and patches"

# The README's commands, as written, in the order a newcomer meets them: the
# packages, the clone (from this tree, as the README's URL is the project's
# own), the build, the first run, the use, the scripted line, the install
# and uninstall, the Debian package.  Each is a fenced block that follows a
# "<!-- checked: NAME -->" line; the newcomer's home is a folder of its own.
readme="$src/README.md"
block() {
  awk -v name="$1" '
    $0 == "<!-- checked: " name " -->" { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$readme"
}
for name in first tests packages build web use script install uninstall deb; do
  [ -n "$(block "$name")" ] || fail "README.md has no checked block '$name'"
done
grep -qxF "./run-tests.sh -DQUORVELT_WERROR=ON" .ci/run &&
  [ "$(block tests)" = "./run-tests.sh" ] || fail "CI does not run the README's test command"
home="$tmp/home"
mkdir -p "$home/c64/ultima4"
as_newcomer() { (cd "$1" && HOME="$home" bash -euo pipefail -c "$2") }
image="$home/c64/ultima4/u4c-brit.d64"
head -c 174848 /dev/zero | tr '\0' '\345' > "$image"
patched() {
  [ "$(head -c 174848 /dev/zero | tr '\0' '\345' | cmp -l - "$1" | tr -s ' ')" = " 73216 345 0
 73217 345 1
 73218 345 2" ]
}

if [ "$(id -u)" = 0 ]; then
  as_newcomer "$home" "$(block packages)" < <(yes) > "$tmp/packages.txt" 2>&1 ||
    fail "the README's packages line failed: $(tail -n 5 "$tmp/packages.txt")"
fi
git -C "$src" init -q && git -C "$src" add -A &&
  git -C "$src" -c user.name=check -c user.email=check@localhost commit -qm tree
started=$SECONDS
clone="$(block build | sed "s|git clone [^ ]*|git clone $src|")"
as_newcomer "$home" "$clone" > "$tmp/readme-build.txt" 2>&1 ||
  fail "the README's build failed: $(tail -n 20 "$tmp/readme-build.txt")"
status=0
printf '%s\r' "$image" | as_newcomer "$home/quorvelt" "$(block first)" > "$tmp/first.txt" 2>&1 ||
  status=$?
[ "$status" = 0 ] && patched "$image" || fail "the README's first command did not patch the image typed"
head -c 174848 /dev/zero | tr '\0' '\345' > "$image"
printf '\r' | as_newcomer "$home/quorvelt" "$(block use)" > "$tmp/use.txt" 2>&1 ||
  fail "the README's use failed: $(cat "$tmp/use.txt")"
patched "$image" && [ "$(tail -n 1 "$tmp/use.txt")" = 0 ] ||
  fail "the README's use did not patch the image, or echo \$? did not say 0: $(tail -n 2 "$tmp/use.txt")"
echo "check_fresh_setup: from the clone to a patched image, as the README says, in $((SECONDS - started)) s"
cmp -s "$home/c64/ultima4/u4c-brit.d64.orig" <(head -c 174848 /dev/zero | tr '\0' '\345') ||
  fail "the README's backup is not the image as it was"
head -c 174848 /dev/zero | tr '\0' '\345' > "$image"
as_newcomer "$home/c64/ultima4" "$(block script)" > "$tmp/script.txt" 2>&1 &&
  ! grep -q failed "$tmp/script.txt" && patched "$image" ||
  fail "the README's scripted line did not patch the image: $(cat "$tmp/script.txt")"
if command -v emcmake >/dev/null; then
  as_newcomer "$home/quorvelt" "$(block web)" > "$tmp/web.txt" 2>&1 &&
    [ -s "$home/quorvelt/build-web/quorvelt.html" ] ||
    fail "the README's web build failed: $(tail -n 20 "$tmp/web.txt")"
  echo "check_fresh_setup: the README's page build made build-web/quorvelt.html"
fi

# Each install line of the README, then its uninstall: the program is there,
# then gone again.  For every user (into /usr/local) only as root, and only
# where no other quorvelt is installed there.
while IFS= read -r line; do
  case "$line" in
    *--prefix*) where="$home/.local" ;;
    *) where=/usr/local
       { [ "$(id -u)" = 0 ] && [ ! -e /usr/local/bin/quorvelt ]; } || continue ;;
  esac
  as_newcomer "$home/quorvelt" "$line" > "$tmp/install.txt" 2>&1 && [ -x "$where/bin/quorvelt" ] ||
    fail "the README's '$line' installed no $where/bin/quorvelt: $(tail -n 5 "$tmp/install.txt")"
  as_newcomer "$home/quorvelt" "$(block uninstall)" > "$tmp/uninstall.txt" 2>&1 &&
    [ ! -e "$where/bin/quorvelt" ] && [ ! -e "$where/share/man/man1/quorvelt.1.gz" ] ||
    fail "the README's uninstall left $where/bin/quorvelt: $(tail -n 5 "$tmp/uninstall.txt")"
done < <(block install)

# The Debian package, installed and removed as the README says (as root,
# where it is not installed already).
if [ "$(id -u)" = 0 ] && ! dpkg-query -W quorvelt >/dev/null 2>&1; then
  as_newcomer "$home/quorvelt" "$(block deb)" < <(yes) > "$tmp/deb.txt" 2>&1 &&
    [ -x /usr/bin/quorvelt ] || fail "the README's package line failed: $(tail -n 10 "$tmp/deb.txt")"
  remove="$(grep -o '`apt-get remove quorvelt`' "$readme" | tr -d '`')"
  [ -n "$remove" ] || fail "the README does not say how to remove the package"
  as_newcomer "$home" "$remove" < <(yes) > "$tmp/remove.txt" 2>&1 && [ ! -e /usr/bin/quorvelt ] ||
    fail "the README's '$remove' left /usr/bin/quorvelt: $(tail -n 5 "$tmp/remove.txt")"
fi
echo "check_fresh_setup: the README's commands, run as written, build, patch, install and uninstall"
