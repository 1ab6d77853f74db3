#!/usr/bin/env bash
# soak.sh [SECONDS] [SEED]: the terminal soak run longer than in the tests
# (default 600 s, seed 1): a seeded random key stream sent through tmux to the
# workbench (built with AddressSanitizer and UndefinedBehaviorSanitizer) in
# terminal mode. It fails on a crash, a hang or a terminal left unrestored;
# the seed and the keys sent (soak.keys) are reported to replay it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev libgtest-dev tmux
build="$here/build-soak"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_e2e corvane corvane-setup corvane-helpc >/dev/null
CORVANE_SOAK_SECONDS="${1:-600}" CORVANE_SOAK_SEED="${2:-1}" \
  "$build/tests/test_e2e" --gtest_filter='TerminalSoak.*'
