#!/usr/bin/env bash
# Benchmarks of quorvelt against its peers, in one command:
#
#   bench/run.sh [--runs N] [--link-modes]
#
# Builds a Release quorvelt and the benchmarks in build-bench/, then, for the
# same job (patch a fresh 174848-byte image, the answer on a redirected
# standard input, output to a file):
#   - times whole processes side by side in one hyperfine run: quorvelt, the
#     shell peer (printf | dd), and the limit (bench/minimal_patch.c, a C
#     program that only opens, writes three bytes and closes);
#   - peak resident memory of quorvelt and of the C program;
#   - the system calls of one redirected run after the dynamic loader;
#   - the line editor's figures and the Google Benchmarks.
# --link-modes also builds quorvelt fully static, with only libstdc++ and
# libgcc static, and dynamic, and measures the three side by side.
#
# Needs: cmake g++ hyperfine strace time python3 (Debian packages), and
# libbenchmark-dev for the Google Benchmarks (skipped without it).
# The image lives in BENCH_DIR (default build-bench/run): put it on the disk
# you care about, since quorvelt flushes the patched file to stable storage
# before it reports success, and that costs what the disk makes it cost.
set -euo pipefail

runs=1000
link_modes=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --link-modes) link_modes=1; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (try --help)" >&2; exit 2 ;;
  esac
done

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
summarize="$root/bench/summarize.py"

need() {
  command -v "$1" >/dev/null 2>&1 || {
    echo "bench/run.sh needs '$1' (Debian package: $2)" >&2
    exit 1
  }
}
need cmake cmake
need cc gcc
need hyperfine hyperfine
need strace strace
need python3 python3
[ -x /usr/bin/time ] || { echo "bench/run.sh needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

section() { printf '\n== %s\n' "$*"; }

section "Build (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUORVELT_BENCH=ON >/dev/null
cmake --build "$build" -j4 >/dev/null
quorvelt="$build/quorvelt"
echo "  quorvelt: $(file -b "$quorvelt" | grep -o '[a-z]*ally linked'), $(stat -c %s "$quorvelt") bytes"

work="${BENCH_DIR:-$build/run}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
cd "$work"
cc -O2 -o minimal_patch "$root/bench/minimal_patch.c"
cc -O2 -DWITH_FSYNC -o minimal_patch_fsync "$root/bench/minimal_patch.c"
echo "  minimal_patch, minimal_patch_fsync: cc -O2 (dynamically linked, as cc links by default)"
echo "  work directory: $work ($(stat -f -c %T "$work"))"

# A fresh image of random bytes, and the answer to the path request.
head -c 174848 /dev/urandom > fresh.d64
printf 'img.d64\r' > answer
# Each run starts from a fresh copy that is already on stable storage, as a
# user's image is: so a flush writes back the patched block, not the copy.
prepare="cp fresh.d64 img.d64 && sync img.d64"

# The job must be done right before it is timed.
check_patch() {
  python3 - "$1" <<'EOF'
import sys
fresh = open("fresh.d64", "rb").read()
img = open("img.d64", "rb").read()
want = fresh[:73215] + b"\x00\x01\x02" + fresh[73218:]
if img != want:
    sys.exit(f"{sys.argv[1]}: the image is not patched as it should be")
EOF
}
eval "$prepare"; "$quorvelt" < answer > out.txt; check_patch quorvelt
eval "$prepare"; printf '\0\1\2' | dd of=img.d64 bs=1 seek=73215 conv=notrunc 2>/dev/null; check_patch dd
eval "$prepare"; ./minimal_patch img.d64; check_patch minimal_patch

cmd_quorvelt="$quorvelt < answer > out.txt"
cmd_dd="printf '\\0\\1\\2' | dd of=img.d64 bs=1 seek=73215 conv=notrunc > out.txt 2>&1"
cmd_c="./minimal_patch img.d64 < answer > out.txt"
cmd_c_fsync="./minimal_patch_fsync img.d64 < answer > out.txt"

# Times commands side by side in the current directory: the runs are split
# into rounds, each of which runs every command in turn, so that a change in
# the machine's load during the benchmark falls on all commands alike.
rounds=10
side_by_side() {  # json-prefix, then hyperfine's -n NAME CMD pairs
  local prefix="$1"; shift
  local per_round=$(( (runs + rounds - 1) / rounds ))
  rm -f "$prefix".round*.json
  for r in $(seq "$rounds"); do
    hyperfine --style none --warmup 5 --runs "$per_round" --prepare "$prepare" \
      --export-json "$prefix.round$r.json" "$@" 2>&1 | grep -v -e "^ *Warning" -e "^ *$" || true
  done
}

compare() {  # json-prefix
  side_by_side "$1" \
    -n quorvelt "$cmd_quorvelt" \
    -n dd "$cmd_dd" \
    -n minimal_patch "$cmd_c" \
    -n minimal_patch+fsync "$cmd_c_fsync"
  python3 "$summarize" times minimal_patch minimal_patch+fsync,minimal_patch -- "$1".round*.json
  python3 "$summarize" goal quorvelt minimal_patch 1.2 le "$1".round*.json
  python3 "$summarize" goal quorvelt dd 1.0 strict "$1".round*.json
  echo "  with the same durability (both flush the image before they close it):"
  python3 "$summarize" goal quorvelt minimal_patch+fsync 1.2 le "$1".round*.json
}

section "Whole processes, side by side, on $(stat -f -c %T "$work") ($runs runs each)"
echo "  quorvelt flushes the patched image to stable storage before it closes it;"
echo "  dd and minimal_patch do not; minimal_patch+fsync is the C program with that flush."
compare "$work/times"

# The same job in memory, where a flush costs nothing: what is left is the
# cost of the program itself, start-up included.
mem=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  mem="$(mktemp -d /dev/shm/quorvelt-bench.XXXXXX)"
  trap 'rm -rf "$mem"' EXIT
  cp fresh.d64 answer minimal_patch minimal_patch_fsync "$mem/"
  section "The same, in memory on $(stat -f -c %T "$mem") ($runs runs each)"
  (cd "$mem" && compare "$work/times-memory")
fi

peak_rss() {  # name, command...; one figure in KiB per line into rss-NAME
  local name="$1"; shift
  : > "rss-$name"
  for _ in $(seq 21); do
    eval "$prepare"
    /usr/bin/time -f %M -o time.out "$@" < answer > out.txt 2>/dev/null || true
    tail -n 1 time.out >> "rss-$name"
  done
}
section "Peak resident memory (GNU time, 21 runs each)"
peak_rss quorvelt "$quorvelt"
peak_rss minimal_patch ./minimal_patch img.d64
python3 "$summarize" rss quorvelt=rss-quorvelt minimal_patch=rss-minimal_patch

section "System calls of one redirected run (strace -f)"
eval "$prepare"
strace -f -qq -o trace-quorvelt "$quorvelt" < answer > out.txt
eval "$prepare"
strace -f -qq -o trace-minimal_patch ./minimal_patch img.d64 < answer > out.txt
python3 "$summarize" syscalls quorvelt=trace-quorvelt minimal_patch=trace-minimal_patch
echo "  (the answer is 8 bytes: 'img.d64' and CR; the input is read a byte at a time"
echo "   so that nothing behind the CR is taken from a shared input)"
echo
echo "  quorvelt, strace -c -w -f (wall-clock time in each call):"
eval "$prepare"
strace -c -w -f -o strace-c.txt "$quorvelt" < answer > out.txt
sed 's/^/    /' strace-c.txt

if [ "$link_modes" = 1 ]; then
  section "Link modes, side by side ($runs runs each)"
  names=()
  for mode in static static-runtime dynamic; do
    dir="$build-link-$mode"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DQUORVELT_BENCH=OFF -DQUORVELT_LINK="$mode" >/dev/null
    cmake --build "$dir" -j4 --target quorvelt >/dev/null
    names+=(-n "$mode" "$dir/quorvelt < answer > out.txt")
    echo "  $mode: $(file -b "$dir/quorvelt" | grep -o '[a-z]*ally linked'), $(stat -c %s "$dir/quorvelt") bytes"
  done
  # The C program linked statically too, to show how far off the limit is.
  cc -O2 -static -o minimal_patch_static "$root/bench/minimal_patch.c"
  where="${mem:-$work}"
  [ "$where" = "$work" ] || cp minimal_patch_static "$where/"
  echo "  in $where; minimal_patch_static is the C program linked with -static"
  (cd "$where" && side_by_side "$work/link-modes" "${names[@]}" -n minimal_patch "$cmd_c" \
    -n minimal_patch_static "./minimal_patch_static img.d64 < answer > out.txt")
  python3 "$summarize" times minimal_patch -- "$work"/link-modes.round*.json
  traces=()
  for mode in static static-runtime dynamic; do
    peak_rss "$mode" "$build-link-$mode/quorvelt"
    eval "$prepare"
    strace -f -qq -o "trace-$mode" "$build-link-$mode/quorvelt" < answer > out.txt
    traces+=("$mode=trace-$mode")
  done
  echo "  peak resident memory:"
  peak_rss minimal_patch_static ./minimal_patch_static img.d64
  for mode in static static-runtime dynamic minimal_patch_static; do
    python3 "$summarize" rss "$mode=rss-$mode" "minimal_patch=rss-minimal_patch" | sed -n 1p
  done
  python3 "$summarize" syscalls "${traces[@]}" | grep -e 'system calls in all'
fi

section "Line editor"
if [ -x "$build/bench/editor_bench" ]; then
  "$build/bench/editor_bench"
else
  echo "  (no editor benchmark built: bench/editor_bench)"
fi

section "Google Benchmarks"
ran=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  [ "$(basename "$b")" = editor_bench ] && continue
  "$b" --benchmark_min_time=0.2 2>&1 | grep -v 'Library was built as DEBUG'
  ran=1
done
[ "$ran" = 1 ] || echo "  (none built: install libbenchmark-dev)"
