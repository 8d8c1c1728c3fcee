#!/usr/bin/env bash
# Fetches the real pages the tests and benchmarks read (pages nobody here wrote) into a folder of the build:
#   scripts/fetch-corpus.sh DIR
# They come from Debian's documentation packages, downloaded with `apt-get download` (no install) and
# unpacked in part: only the files below are kept, under the names the tests use.
#   rust-book-print.html      rust-doc: the Rust book on one page (html/book/print.html)
#   rustdoc.css               rust-doc: rustdoc's style sheets, joined
#   rustdoc-scripts.js        rust-doc: rustdoc's scripts, joined
#   legacy-html4.html         libxslt1-dev: an API index page (XHTML 1.0 Transitional, legacy attributes)
#   legacy-xhtml-latin1.html  libxslt1-dev: a module page declaring ISO-8859-1, with an XML declaration
#   node-fs-api.md            nodejs-doc: the fs module's API documentation, in Markdown
# A second run with every file in place does nothing.
set -euo pipefail

dest="${1:?usage: fetch-corpus.sh DIR}"
files=(rust-book-print.html rustdoc.css rustdoc-scripts.js legacy-html4.html legacy-xhtml-latin1.html node-fs-api.md)

complete=yes
for f in "${files[@]}"; do [ -s "$dest/$f" ] || complete=no; done
[ "$complete" = yes ] && exit 0

mkdir -p "$dest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt's download user writes here when it can

packages=(rust-doc nodejs-doc libxslt1-dev)
echo "Fetching the test pages from Debian's packages: ${packages[*]}"
if ! (cd "$work" && apt-get download -q "${packages[@]}" >/dev/null 2>&1); then
  # A fresh machine may not know the packages yet.
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  (cd "$work" && apt-get download -q "${packages[@]}" >/dev/null 2>&1) || {
    echo "fetch-corpus: could not download ${packages[*]} with apt-get" >&2
    exit 1
  }
fi

# Unpacks the members of a package that match the patterns into $work/root.
unpack() {
  local deb=("$work"/"$1"_*.deb)
  shift
  mkdir -p "$work/root"
  dpkg-deb --fsys-tarfile "${deb[0]}" | tar -x -C "$work/root" --wildcards "$@"
}
unpack rust-doc './usr/share/doc/rust-doc/html/book/print.html' \
  './usr/share/doc/rust-doc/html/*.css' './usr/share/doc/rust-doc/html/*.js'
unpack nodejs-doc './usr/share/doc/nodejs/api/fs.md*'
unpack libxslt1-dev './usr/share/doc/libxslt1-dev/html/APIchunk9.html' \
  './usr/share/doc/libxslt1-dev/html/html/libxslt-xslt.html'

rust="$work/root/usr/share/doc/rust-doc/html"
node="$work/root/usr/share/doc/nodejs/api"
xslt="$work/root/usr/share/doc/libxslt1-dev/html"

# Joins the files that match, in name order; fails when none does.
join_files() {
  local out="$1"
  shift
  local found=()
  for f in "$@"; do [ -f "$f" ] && found+=("$f"); done
  [ ${#found[@]} -gt 0 ] || { echo "fetch-corpus: no file matches $*" >&2; exit 1; }
  cat "${found[@]}" >"$out.part"
}

join_files "$dest/rust-book-print.html" "$rust/book/print.html"
join_files "$dest/rustdoc.css" "$rust"/rustdoc*.css "$rust"/light*.css "$rust"/dark*.css "$rust"/ayu*.css \
  "$rust"/normalize*.css "$rust"/settings*.css
join_files "$dest/rustdoc-scripts.js" "$rust"/main[0-9]*.js "$rust"/search[0-9]*.js "$rust"/settings*.js \
  "$rust"/storage*.js "$rust"/source-script*.js
join_files "$dest/legacy-html4.html" "$xslt/APIchunk9.html"
join_files "$dest/legacy-xhtml-latin1.html" "$xslt/html/libxslt-xslt.html"
if [ -f "$node/fs.md.gz" ]; then
  gzip -dc "$node/fs.md.gz" >"$dest/node-fs-api.md.part"
else
  join_files "$dest/node-fs-api.md" "$node/fs.md"
fi

for f in "${files[@]}"; do mv -f "$dest/$f.part" "$dest/$f"; done
