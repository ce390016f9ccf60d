#!/usr/bin/env bash
# The C++ of src/, tests/, fuzz/ and bench/ in the one format that
# .clang-format sets, by Debian's clang-format (installed when missing, as
# root).  A file out of format fails, with the change clang-format would make.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-format
fi
mapfile -t files < <(git ls-files -- 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' \
                                     'fuzz/*.cc' 'fuzz/*.h' 'bench/*.cc' 'bench/*.h' 'bench/*.c')
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" 2>/dev/null || bad+=("$f")
done
if [ "${#bad[@]}" -gt 0 ]; then
  for f in "${bad[@]}"; do clang-format "$f" | diff -u "$f" - || true; done
  echo "check_format: ${#bad[@]} file(s) out of format (clang-format -i FILE... puts them right):" "${bad[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files in format ($(clang-format --version))"
