#!/usr/bin/env bash
# Builds the Debian package of the workbench, corvane_<version>_<arch>.deb, in
# build-package/ (or the directory given): the source is copied there without
# the build trees, and dpkg-buildpackage builds it with debian/ (debhelper,
# CMake's install rules, dependencies from dpkg-shlibdeps). Prints the path.
# JOBS (default: the cores) is the build's parallelism.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" debhelper dpkg-dev fakeroot g++ cmake make pkg-config libncurses-dev \
  libchafa-dev libglib2.0-dev libpng-dev zlib1g-dev libsdl2-dev libsndfile1-dev
out="$(mkdir -p "${1:-$here/build-package}" && cd "${1:-$here/build-package}" && pwd)"
version="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)"
tree="$out/corvane-${version%-*}"
rm -rf "$tree"
mkdir -p "$tree"
# The source as it stands, build trees, the run directory and git left out.
tar -C "$here" --exclude='./build*' --exclude=./run --exclude=./.git -cf - . | tar -C "$tree" -xf -
rm -f "$out"/corvane_"$version"_*.deb "$out"/corvane_"$version"_*.changes "$out"/corvane_"$version"_*.buildinfo
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) ||
  { tail -n 40 "$out/build.log" >&2; echo "package.sh: the build failed; see $out/build.log" >&2; exit 1; }
rm -rf "$tree"
ls "$out"/corvane_"$version"_*.deb
