#!/usr/bin/env bash
# Builds and runs every test: once in a normal build (the Debian package built
# and checked too), once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then builds everything with clang and runs each fuzz target for a few seconds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev ncurses-term libchafa-dev libglib2.0-dev libpng-dev zlib1g-dev console-setup-linux libsdl2-dev libx11-dev \
  libgtest-dev tmux xterm xvfb x11-apps xdotool libsndfile1-dev python3-numpy python3-scipy clang libclang-rt-14-dev \
  libbenchmark-dev libfftw3-dev openssh-server parallel rsync octave locales \
  debhelper dpkg-dev fakeroot lintian man-db desktop-file-utils \
  libsigrok-dev libpulse-dev libasound2-dev sigrok-cli pulseaudio pulseaudio-utils
jobs="$(nproc)"
for variant in plain sanitize; do
  dir="$here/build-tests-$variant"
  flag=OFF; [ "$variant" = sanitize ] && flag=ON
  # The plain build compiles the benchmarks too, so that they keep up with the
  # code (./bench.sh runs them).
  bench=ON; [ "$variant" = sanitize ] && bench=OFF
  # The Debian package is built (./package.sh, a build of its own) and checked
  # in the plain variant only.
  package=ON; [ "$variant" = sanitize ] && package=OFF
  echo "== $variant build"
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=$flag -DCORVANE_BENCHMARKS=$bench \
    -DCORVANE_PACKAGE_TEST=$package >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done
# Clang builds the whole tree too, instrumented for fuzzing; then each fuzz
# target runs briefly over its seeds and regressions (./fuzz.sh runs them longer).
dir="$here/build-tests-clang"
echo "== clang build with the fuzz targets"
CXX=clang++ cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$jobs"
echo "== fuzz targets"
CORVANE_FUZZ_BUILD="$dir" "$here/fuzz.sh" 5
echo "All tests passed."
