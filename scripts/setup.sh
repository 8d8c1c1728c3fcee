#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds in build/: the targets named on the
# command line, or everything (the program, its helper, the tests and the benchmarks) when none is named.
# A second run skips what is already done and, when everything is up to date, prints nothing.
#   scripts/setup.sh                                     everything (./test)
#   scripts/setup.sh zovezur-html-editor zovezur-worker  the program and its helper only (./run)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake make pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
  libqscintilla2-qt6-dev libtidy-dev libmarkdown2-dev libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev qt6-pdf-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core tidy clang-format
)
# What only the tests use: Node.js with the parsers that judge the beautifiers' results, the two
# browsers the render tests draw pages in beside the program's engine, and Java with npm for the HTML
# checker the conversion's results are checked with (below). Installed when everything is built.
if [ $# -eq 0 ]; then
  PACKAGES+=(nodejs node-acorn node-postcss node-parse5 chromium firefox-esr default-jre-headless)
  # Debian's nodejs has npm in a package of its own; a Node.js from elsewhere may bring its own npm.
  if ! command -v npm >/dev/null; then PACKAGES+=(npm); fi
fi

# One query for all packages: the ones dpkg does not list as installed are missing.
installed="$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null | awk '$1 == "ii" { print $2 }' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF -- "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Nu Html Checker (vnu.jar, npm's vnu-jar) at a pinned version, into the build folder: npm as the
# user who runs this, no sudo. A second run finds it there. --ignore-scripts: its install script would
# download a Java of its own; Debian's is used.
CHECKER_VERSION=26.10.12
checker=build/tools/html-checker
if [ $# -eq 0 ] && { [ ! -s "$checker/node_modules/vnu-jar/build/dist/vnu.jar" ] \
  || ! grep -qs "\"version\": *\"$CHECKER_VERSION\"" "$checker/node_modules/vnu-jar/package.json"; }; then
  echo "Installing the Nu Html Checker $CHECKER_VERSION (npm: vnu-jar) in $checker"
  rm -rf "$checker"
  mkdir -p "$checker"
  npm install --prefix "$checker" --no-save --no-audit --no-fund --ignore-scripts --loglevel=error \
    --update-notifier=false "vnu-jar@$CHECKER_VERSION" >/dev/null
fi

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
fi

# Named targets that were built since the last change to the program's sources need no build at all: make
# would only spend seconds finding that out. The stamp is taken before a build and kept after it succeeded,
# so a file changed during the build still counts as changed.
stamp=""
if [ $# -gt 0 ]; then
  stamp="build/.built-$(printf '%s.' "$@")"
  up_to_date=yes
  for t in "$@"; do [ -x "build/bin/$t" ] || up_to_date=no; done
  if [ "$up_to_date" = yes ] && [ -f "$stamp" ] \
     && [ -z "$(find src resources CMakeLists.txt build/CMakeCache.txt -newer "$stamp" -print -quit 2>/dev/null)" ]; then
    exit 0
  fi
  touch "$stamp.new"
fi

targets=()
for t in "$@"; do targets+=(--target "$t"); done
# make's "Built target" lines say only that nothing needed doing; what is compiled and every error still
# show. The status is the build's own.
cmake --build build -j"$(nproc)" "${targets[@]}" 2>&1 \
  | { grep -v -E '^\[ *[0-9]+%\] (Built target |Automatic MOC for target )|^Consolidate compiler generated dependencies of target ' || true; }
if [ -n "$stamp" ]; then mv -f "$stamp.new" "$stamp"; fi
