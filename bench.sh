#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark; the transform is compared
# with FFTW, which only the benchmarks use).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev libchafa-dev libglib2.0-dev libpng-dev zlib1g-dev console-setup-linux libsdl2-dev xvfb libbenchmark-dev libfftw3-dev libsndfile1-dev python3-numpy
cmake -S "$here" -B "$here/build-bench" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCHMARKS=ON >/dev/null
cmake --build "$here/build-bench" -j"$(nproc)"
cd "$here/build-bench"
exec ./bench/corvane_bench "$@"
