#!/usr/bin/env bash
# Builds the PM97 simulator (corvane-pm97, beside the workbench that run.sh
# builds) and starts it in the background with the arguments given (see
# --help). Prints the device to give the workbench and how to stop the
# simulator, then returns: the next command can be CORVANE_SERIAL=... ./run.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target corvane-pm97 >/dev/null
simulator="$here/build/tools/corvane-pm97"
for argument in "$@"; do
  if [ "$argument" = "--help" ] || [ "$argument" = "-h" ]; then exec "$simulator" --help; fi
done

# The simulator's first line is its device; it runs on in a session of its own.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
setsid "$simulator" "$@" >"$out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$out" >&2
    wait "$pid" || exit $?
    exit 1
  fi
  device="$(head -n 1 "$out")"
  if [ -n "$device" ] && [ "$(wc -l <"$out")" -ge 1 ]; then
    echo "$device"
    echo "The PM97 simulator runs as process $pid: stop it with  kill $pid" >&2
    exit 0
  fi
  sleep 0.1
done
echo "pm97.sh: the simulator printed no device" >&2
kill "$pid" 2>/dev/null || true
exit 1
