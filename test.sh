#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev libchafa-dev libglib2.0-dev libpng-dev zlib1g-dev console-setup-linux libsdl2-dev libx11-dev libgtest-dev tmux xterm xvfb x11-apps xdotool
jobs="$(nproc)"
for variant in plain sanitize; do
  dir="$here/build-tests-$variant"
  flag=OFF; [ "$variant" = sanitize ] && flag=ON
  echo "== $variant build"
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=$flag >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done
echo "All tests passed."
