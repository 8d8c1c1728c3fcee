#!/usr/bin/env bash
# Side by side, in one run: the program's formatters (bench tool format_tool) against HTML Tidy
# (`tidy -i`) and js-beautify (html, css and js modes), as whole processes on the same inputs.
# Inputs are made at run time from the pages the set-up fetches into the build folder (build/corpus): the
# Rust book's print page and a 10 MB concatenation of it, rustdoc.css and rustdoc-scripts.js and 10x
# concatenations of each. An empty page comes first: what each tool costs with nothing to format
# (starting, loading its libraries, ending), which every other row's time holds as well.
# Each command runs RUNS times (default 9); the median wall time is printed, and the ratio of the
# fastest other tool to ours.
#
#   bench/compare.sh [BUILD_DIR]      (default: build; the format_tool target must be built)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/bench/format_tool"
corpus="$build/corpus"
out="$root/bench/out"
runs="${RUNS:-9}"

[[ -x "$tool" ]] || { echo "build the format_tool target first (cmake --build $build --target format_tool)" >&2; exit 1; }
"$root/scripts/fetch-corpus.sh" "$corpus"
command -v tidy >/dev/null || { echo "tidy is not installed (Debian package tidy)" >&2; exit 1; }
command -v npm >/dev/null || { echo "npm is not installed" >&2; exit 1; }

# js-beautify, installed into an ignored folder beside this script.
if [[ ! -x "$root/bench/node_modules/.bin/js-beautify" ]]; then
    echo "installing js-beautify into bench/node_modules ..." >&2
    npm install --prefix "$root/bench" --no-save --no-audit --no-fund js-beautify >/dev/null
fi
jsb="$root/bench/node_modules/.bin"

mkdir -p "$out"
: > "$out/empty.html"
cp "$corpus/rust-book-print.html" "$out/book.html"
: > "$out/book-10mb.html"
while [[ $(stat -c %s "$out/book-10mb.html") -lt $((10 * 1024 * 1024)) ]]; do
    cat "$corpus/rust-book-print.html" >> "$out/book-10mb.html"
done
cp "$corpus/rustdoc.css" "$out/rustdoc.css"
cp "$corpus/rustdoc-scripts.js" "$out/rustdoc.js"
: > "$out/rustdoc-10x.css"; : > "$out/rustdoc-10x.js"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    cat "$corpus/rustdoc.css" >> "$out/rustdoc-10x.css"
    cat "$corpus/rustdoc-scripts.js" >> "$out/rustdoc-10x.js"
done

# Median wall times in milliseconds of the commands given as quoted strings, each run RUNS times with
# the output to /dev/null, read from bash's own clock. The commands take turns, one run each, so that a
# slow spell of a shared machine falls on all of them alike rather than on whichever ran then. Each round
# starts with the next command, so that no command always runs right after the same one: on a virtual
# machine, a run right after one that gave back much memory (Node's) can take twice as long to touch its
# own fresh memory. One time per command is printed, on one line.
time_ms() {
    local -a cmds=("$@") samples=()
    local i k c start end
    for ((i = 0; i < runs; i++)); do
        for ((k = 0; k < ${#cmds[@]}; k++)); do
            c=$(((i + k) % ${#cmds[@]}))
            start=${EPOCHREALTIME/[.,]/}
            eval "${cmds[c]}" >/dev/null 2>&1 || true
            end=${EPOCHREALTIME/[.,]/}
            samples[c]+="$((end - start)) "
        done
    done
    for c in "${!cmds[@]}"; do
        printf '%s\n' ${samples[c]} | sort -n | awk '{a[NR]=$1} END {printf "%.1f ", a[int((NR+1)/2)]/1000}'
    done
    echo
}

size_of() { numfmt --to=iec --suffix=B "$(stat -c %s "$1")"; }

printf '%-26s %9s %10s %12s %12s %8s\n' "input" "size" "ours ms" "tidy -i ms" "js-beautify" "ratio"
compare_html() {
    local f="$1" ours tidy jsbt best
    # --force-output: without it Tidy writes nothing for this page (it reports errors) and would be
    # timed without producing a result.
    read -r ours tidy jsbt < <(time_ms "'$tool' html '$f'" "tidy -i -q --force-output yes '$f'" \
        "'$jsb/html-beautify' '$f'")
    best=$(awk -v a="$tidy" -v b="$jsbt" 'BEGIN {print (a < b ? a : b)}')
    printf '%-26s %9s %10s %12s %12s %7.1fx\n' "$(basename "$f")" "$(size_of "$f")" "$ours" "$tidy" "$jsbt" \
        "$(awk -v p="$best" -v o="$ours" 'BEGIN {print p / o}')"
}
compare_code() {
    local mode="$1" f="$2" ours jsbt
    read -r ours jsbt < <(time_ms "'$tool' $mode '$f'" "'$jsb/$mode-beautify' '$f'")
    printf '%-26s %9s %10s %12s %12s %7.1fx\n' "$(basename "$f")" "$(size_of "$f")" "$ours" "-" "$jsbt" \
        "$(awk -v p="$jsbt" -v o="$ours" 'BEGIN {print p / o}')"
}
compare_html "$out/empty.html"
compare_html "$out/book.html"
compare_html "$out/book-10mb.html"
compare_code css "$out/rustdoc.css"
compare_code css "$out/rustdoc-10x.css"
compare_code js "$out/rustdoc.js"
compare_code js "$out/rustdoc-10x.js"
echo "ratio: the fastest other tool's median time divided by ours (whole processes, $runs runs each, taking turns)"
