#!/usr/bin/env bash
# fuzz.sh [SECONDS] [READER...]: builds the libFuzzer targets (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each one, or the
# readers named, for SECONDS (default 300) over its seeds (fuzz/READER/corpus)
# and the inputs that once failed (fuzz/READER/regressions). A failing input is
# written to fuzz/READER/regressions/, to be fixed and kept there. The inputs a
# run finds new stay in the build directory, not in the seeds. Set
# CORVANE_FUZZ_BUILD to a configured build directory to use it as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-300}"
[ $# -gt 0 ] && shift
readers=("$@")
[ ${#readers[@]} -eq 0 ] &&
  readers=(signal_file settings_file macro_player help_viewer pm97_block key_script key_decoder port_setting)
build="${CORVANE_FUZZ_BUILD:-}"
if [ -z "$build" ]; then
  "$here/scripts/ensure-packages.sh" clang libclang-rt-14-dev cmake make pkg-config libncurses-dev
  build="$here/build-fuzz"
  CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON \
    -DCORVANE_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzz_all >/dev/null
fi
failed=0
for reader in "${readers[@]}"; do
  target="$build/fuzz/fuzz_$reader"
  [ -x "$target" ] || { echo "no fuzz target for '$reader'" >&2; exit 2; }
  found="$build/fuzz-found/$reader"
  regressions="$here/fuzz/$reader/regressions"
  mkdir -p "$found" "$regressions"
  log="$build/fuzz-found/$reader.log"
  printf 'fuzz_%-14s %4ss ... ' "$reader" "$seconds"
  if "$target" -max_total_time="$seconds" -timeout=10 -max_len=20000 -rss_limit_mb=2048 \
      -artifact_prefix="$regressions/" "$found" "$here/fuzz/$reader/corpus" "$regressions" \
      >"$log" 2>&1; then
    grep -o 'Done [0-9]* runs' "$log" | tail -1
  else
    echo "FAILED (see $log; the input is in $regressions/)"
    grep -E '^(SUMMARY|invariant)|ERROR:' "$log" | head -5 || true
    failed=1
  fi
done
exit $failed
