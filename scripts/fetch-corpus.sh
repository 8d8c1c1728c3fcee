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
#   pages/PACKAGE/...         legacy pages with the images, style sheets and scripts they use, each where
#                             its package has it under its documentation folder:
#     libxslt1-dev            the images of the two libxslt pages above (the page at the top, the module
#                             page in html/)
#     libogg-dev              libogg/ogg_page.html: hand-written, no document type, body colours
#     libvorbis-dev           libvorbis/overview.html: the same hand, tables of links
#     libsdl1.2-dev           html/guideinput.html (DocBook, line breaks inside its tags), index.html (another
#                             document type, centred rules)
#     lynx-common             lynx_help_main.html: HTML 4.01 without a system identifier
#     libconfuse-doc          structcfg__t.html: doxygen, XHTML 1.0 Transitional, with its scripts
#     m4-doc                  Operation-modes.html: a texinfo manual, its options as <dt><code> terms
#     lua5.1-doc              doc/manual.html: a reference manual, HTML 4.01 Transitional without a system
#                             identifier, its section anchors inside the headings, with its two style sheets
#     libexpat1-dev           expat.html/reference.html: XHTML 1.0 Strict, its style sheets styling b and code
#     libregexp-java-doc      api/org/apache/regexp/RE.html: javadoc, HTML 4.01 Transitional, summary tables
#                             whose cells hold only code, or a line of code above a description
#     db5.3-doc               java/com/sleepycat/db/SequenceStats.html: javadoc 1.x, summary tables of
#                             <FONT SIZE="-1"><CODE> cells and of a line of code above a line break
#     libhdf5-doc             html/cpplus_RM/C2Cppfunction_map.htm: a word processor's page without a document
#                             type, a long table whose rows hold superscripts
#     libjsoncpp-doc          writer_8h_source.html: a Doxygen 1.9 source listing, its lines in div.line
#                             elements that its sheet makes pre-wrap, with its sheets, scripts and images
#     python-jinja2-doc       html/templates.html: a Sphinx page, its sheets importing one another
# A second run with every file in place does nothing.
set -euo pipefail

dest="${1:?usage: fetch-corpus.sh DIR}"
files=(rust-book-print.html rustdoc.css rustdoc-scripts.js legacy-html4.html legacy-xhtml-latin1.html node-fs-api.md)
confuse=(structcfg__t.html doxygen.css tabs.css dynsections.js jquery.js menu.js menudata.js bc_s.png bdwn.png
  closed.png doc.png folderclosed.png folderopen.png nav_f.png nav_g.png nav_h.png open.png splitbar.png
  sync_off.png sync_on.png tab_a.png tab_b.png tab_h.png tab_s.png search/search.css search/search.js
  search/searchdata.js search/close.svg search/mag_sel.svg search/search_l.png search/search_m.png
  search/search_r.png)
jsoncpp=(writer_8h_source.html doxygen.css tabs.css dynsections.js jquery.js menu.js menudata.js bc_s.png bdwn.png
  closed.png doc.png folderclosed.png folderopen.png nav_f.png nav_g.png nav_h.png open.png splitbar.png sync_off.png
  sync_on.png tab_a.png tab_b.png tab_h.png tab_s.png)
jinja=(templates.html _static/jinja.css _static/pocoo.css _static/basic.css _static/pygments.css
  _static/jinja-logo-sidebar.png _static/documentation_options.js _static/version_warning_offset.js)
pages=(libxslt1-dev/Libxslt-Logo-180x168.gif libxslt1-dev/redhat.gif libxslt1-dev/html/home.png
  libxslt1-dev/html/left.png libxslt1-dev/html/right.png libxslt1-dev/html/up.png
  libogg-dev/libogg/ogg_page.html libogg-dev/libogg/style.css
  libvorbis-dev/libvorbis/overview.html libvorbis-dev/libvorbis/style.css
  libsdl1.2-dev/html/guideinput.html libsdl1.2-dev/index.html
  lynx-common/lynx_help_main.html "${confuse[@]/#/libconfuse-doc/}"
  m4-doc/Operation-modes.html lua5.1-doc/doc/manual.html lua5.1-doc/doc/lua.css lua5.1-doc/doc/manual.css
  lua5.1-doc/doc/logo.gif libexpat1-dev/expat.html/reference.html libexpat1-dev/expat.html/ok.min.css
  libexpat1-dev/expat.html/style.css libregexp-java-doc/api/org/apache/regexp/RE.html
  libregexp-java-doc/api/stylesheet.css libregexp-java-doc/api/script.js
  db5.3-doc/java/com/sleepycat/db/SequenceStats.html db5.3-doc/java/style.css db5.3-doc/java/resources/inherit.gif
  libhdf5-doc/html/cpplus_RM/C2Cppfunction_map.htm "${jsoncpp[@]/#/libjsoncpp-doc/}"
  "${jinja[@]/#/python-jinja2-doc/html/}")
for p in "${pages[@]}"; do files+=("pages/$p"); done

complete=yes
for f in "${files[@]}"; do [ -s "$dest/$f" ] || complete=no; done
[ "$complete" = yes ] && exit 0

mkdir -p "$dest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt's download user writes here when it can

packages=(rust-doc nodejs-doc libxslt1-dev libogg-dev libvorbis-dev libsdl1.2-dev lynx-common libconfuse-doc m4-doc lua5.1-doc
  libexpat1-dev libregexp-java-doc db5.3-doc libhdf5-doc libjsoncpp-doc python-jinja2-doc)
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
  './usr/share/doc/libxslt1-dev/html/html/libxslt-xslt.html' './usr/share/doc/libxslt1-dev/html/*.gif' \
  './usr/share/doc/libxslt1-dev/html/html/*.png'
unpack libogg-dev './usr/share/doc/libogg-dev/html/libogg/ogg_page.html' './usr/share/doc/libogg-dev/html/libogg/style.css'
unpack libvorbis-dev './usr/share/doc/libvorbis-dev/html/libvorbis/overview.html' \
  './usr/share/doc/libvorbis-dev/html/libvorbis/style.css'
unpack libsdl1.2-dev './usr/share/doc/libsdl1.2-dev/docs/html/guideinput.html' './usr/share/doc/libsdl1.2-dev/docs/index.html'
unpack lynx-common './usr/share/doc/lynx-common/lynx_help/lynx_help_main.html*'
unpack libconfuse-doc "${confuse[@]/#/./usr/share/doc/libconfuse-dev/html/}"
unpack m4-doc './usr/share/doc/m4/Operation-modes.html'
unpack lua5.1-doc './usr/share/doc/lua5.1-doc/doc/manual.html' './usr/share/doc/lua5.1-doc/doc/*.css' \
  './usr/share/doc/lua5.1-doc/doc/logo.gif'
unpack libexpat1-dev './usr/share/doc/libexpat1-dev/expat.html/reference.html' \
  './usr/share/doc/libexpat1-dev/expat.html/*.css'
unpack libregexp-java-doc './usr/share/doc/libregexp-java/api/org/apache/regexp/RE.html' \
  './usr/share/doc/libregexp-java/api/stylesheet.css' './usr/share/doc/libregexp-java/api/script.js'
unpack db5.3-doc './usr/share/doc/db5.3-doc/java/com/sleepycat/db/SequenceStats.html' \
  './usr/share/doc/db5.3-doc/java/style.css' './usr/share/doc/db5.3-doc/java/resources/inherit.gif'
unpack libhdf5-doc './usr/share/doc/libhdf5-doc/html/cpplus_RM/C2Cppfunction_map.htm'
unpack libjsoncpp-doc "${jsoncpp[@]/#/./usr/share/doc/libjsoncpp-doc/}"
unpack python-jinja2-doc "${jinja[@]/#/./usr/share/doc/python-jinja2-doc/html/}"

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

# The legacy pages and what they use, each under its package's folder.
keep_page() {
  mkdir -p "$(dirname "$dest/pages/$1")"
  join_files "$dest/pages/$1" "$2"
}
doc="$work/root/usr/share/doc"
for f in Libxslt-Logo-180x168.gif redhat.gif; do keep_page "libxslt1-dev/$f" "$xslt/$f"; done
for f in home.png left.png right.png up.png; do keep_page "libxslt1-dev/html/$f" "$xslt/html/$f"; done
for f in ogg_page.html style.css; do keep_page "libogg-dev/libogg/$f" "$doc/libogg-dev/html/libogg/$f"; done
for f in overview.html style.css; do keep_page "libvorbis-dev/libvorbis/$f" "$doc/libvorbis-dev/html/libvorbis/$f"; done
keep_page libsdl1.2-dev/html/guideinput.html "$doc/libsdl1.2-dev/docs/html/guideinput.html"
keep_page libsdl1.2-dev/index.html "$doc/libsdl1.2-dev/docs/index.html"
lynx="$doc/lynx-common/lynx_help/lynx_help_main.html"
mkdir -p "$dest/pages/lynx-common"
if [ -f "$lynx.gz" ]; then gzip -dc "$lynx.gz" >"$dest/pages/lynx-common/lynx_help_main.html.part"; else keep_page lynx-common/lynx_help_main.html "$lynx"; fi
for f in "${confuse[@]}"; do keep_page "libconfuse-doc/$f" "$doc/libconfuse-dev/html/$f"; done
keep_page m4-doc/Operation-modes.html "$doc/m4/Operation-modes.html"
for f in manual.html lua.css manual.css logo.gif; do keep_page "lua5.1-doc/doc/$f" "$doc/lua5.1-doc/doc/$f"; done
for f in reference.html ok.min.css style.css; do
  keep_page "libexpat1-dev/expat.html/$f" "$doc/libexpat1-dev/expat.html/$f"
done

for f in org/apache/regexp/RE.html stylesheet.css script.js; do
  keep_page "libregexp-java-doc/api/$f" "$doc/libregexp-java/api/$f"
done
for f in com/sleepycat/db/SequenceStats.html style.css resources/inherit.gif; do
  keep_page "db5.3-doc/java/$f" "$doc/db5.3-doc/java/$f"
done
keep_page libhdf5-doc/html/cpplus_RM/C2Cppfunction_map.htm "$doc/libhdf5-doc/html/cpplus_RM/C2Cppfunction_map.htm"
for f in "${jsoncpp[@]}"; do keep_page "libjsoncpp-doc/$f" "$doc/libjsoncpp-doc/$f"; done
for f in "${jinja[@]}"; do keep_page "python-jinja2-doc/html/$f" "$doc/python-jinja2-doc/html/$f"; done

for f in "${files[@]}"; do mv -f "$dest/$f.part" "$dest/$f"; done
