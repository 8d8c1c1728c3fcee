#!/usr/bin/env bash
# Draws the README's pictures of the three tabs (docs/pictures/*.png) from the program itself, on a real
# page, under its own Xvfb. Run by hand after a change to what a tab looks like, then commit the pictures:
#
#     tools/readme_pictures.sh [display number, default 97] [page, default the libxslt API page
#     the set-up fetched into build/corpus]
#
# Needs a built program (build/bin/zovezur-html-editor), Xvfb, xdotool and ImageMagick's import.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
display=":${1:-97}"
page="${2:-$here/build/corpus/legacy-html4.html}"
program="$here/build/bin/zovezur-html-editor"
out="$here/docs/pictures"

[[ -x "$program" ]] || { echo "build the program first: $program" >&2; exit 1; }
[[ -f "$page" ]] || { echo "no such page: $page" >&2; exit 1; }
if [[ -e "/tmp/.X11-unix/X${display#:}" ]]; then
    echo "display $display is taken; give another number" >&2
    exit 1
fi

# The page is copied to a folder of its own: the program writes its temporary pages beside the document.
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp "$page" "$work/$(basename "$page")"
mkdir -p "$work/home" "$work/runtime" "$out"
chmod 700 "$work/runtime"

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

# A private home: the pictures show the default font size, whatever the user set.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    "$program" "$work/$(basename "$page")" >"$work/program.log" 2>&1 &
app_pid=$!

window="$(xdotool search --sync --onlyvisible --name '^Zovezur HTML Editor - ' | head -n 1)"

# Takes the window's picture once it has stopped changing (the web views paint in steps), for at most a
# minute; a window that never settles is taken as it is then.
settled_picture() {
    local target="$1" previous="" current
    for _ in $(seq 120); do
        sleep 0.5
        import -window "$window" "$work/shot.png"
        current="$(md5sum <"$work/shot.png")"
        [[ "$current" == "$previous" ]] && break
        previous="$current"
    done
    cp "$work/shot.png" "$target"
    echo "wrote $target"
}

# The tab bar's tabs, at their places in the window's fixed layout.
click_tab() {
    xdotool mousemove --window "$window" "$1" 32 click 1
}

settled_picture "$out/edit.png"
click_tab 89
settled_picture "$out/wysiwyg.png"
click_tab 166
settled_picture "$out/preview.png"
