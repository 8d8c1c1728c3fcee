#!/usr/bin/env bash
# Reports the C++ files whose layout differs from .clang-format, with the differences. It changes nothing
# and is no CI gate: run it before a commit and reformat what you wrote.
#   scripts/check-format.sh             the files changed on this branch since main, and uncommitted ones
#   scripts/check-format.sh --all       every file under src/, tests/, bench/ and tools/
#   scripts/check-format.sh FILE...     those files
# Exit status: 0 when every file checked matches, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$FORMAT" >/dev/null; then
  echo "clang-format is not installed (Debian package clang-format)" >&2
  exit 2
fi

if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  mapfile -t files < <({ git diff --name-only "$base"; git ls-files --others --exclude-standard; } \
                       | grep -E '\.(cpp|h)$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi

status=0
for f in "${files[@]}"; do
  if ! diff -u --label "$f" --label "$f (formatted)" "$f" <("$FORMAT" --style=file "$f"); then
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#files[@]} file(s) checked: the layout matches."
exit $status
