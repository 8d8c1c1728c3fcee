#!/usr/bin/env bash
# Reports the C++ files whose layout differs from .clang-format, with the differences. It changes nothing.
#   scripts/check-format.sh             the files changed on this branch since main, and uncommitted ones
#   scripts/check-format.sh --all       every C++ file under src/, tests/, bench/ and tools/
#   scripts/check-format.sh --ci        every file, as a report; fails only on a file changed since the last
#                                       commit that formatted the whole tree (its message starts with
#                                       "Whole tree formatted")
#   scripts/check-format.sh FILE...     those files
# Exit status: 0 when every file that counts matches, 1 otherwise, 2 without clang-format, or without git
# (or outside a git work tree) where the files are listed by git.
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$FORMAT" >/dev/null; then
  echo "clang-format is not installed (Debian package clang-format)" >&2
  exit 2
fi
# Every mode but a list of files finds its files with git: without it the check would pass on none.
if [ "${1:-}" = "--all" ] || [ "${1:-}" = "--ci" ] || [ $# -eq 0 ]; then
  if ! command -v git >/dev/null; then
    echo "git is not installed (Debian package git): the files to check cannot be listed" >&2
    exit 2
  fi
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git work tree: the files to check cannot be listed" >&2
    exit 2
  fi
fi

all_files() {
  git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h'
}

mode=files
counted=()
if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(all_files)
elif [ "${1:-}" = "--ci" ]; then
  mode=ci
  mapfile -t files < <(all_files)
  formatted=$(git log -1 --format=%H --grep='^Whole tree formatted' 2>/dev/null || true)
  if [ -z "$formatted" ]; then
    echo "no whole-tree formatting commit in this history: a report only"
  else
    mapfile -t counted < <({ git diff --name-only "$formatted"; git ls-files --others --exclude-standard; } \
                           | grep -E '\.(cpp|h)$' | sort -u)
  fi
elif [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  mapfile -t files < <({ git diff --name-only "$base"; git ls-files --others --exclude-standard; } \
                       | grep -E '\.(cpp|h)$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi

status=0
differing=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! diff -u --label "$f" --label "$f (formatted)" "$f" <("$FORMAT" --style=file "$f"); then
    differing=$((differing + 1))
    if [ "$mode" = ci ]; then
      for c in "${counted[@]}"; do
        if [ "$c" = "$f" ]; then
          echo "$f changed since the tree was formatted and differs from .clang-format" >&2
          status=1
        fi
      done
    else
      status=1
    fi
  fi
done
echo "${#files[@]} file(s) checked, $differing differ from .clang-format."
exit $status
