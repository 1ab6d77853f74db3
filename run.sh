#!/usr/bin/env bash
# Builds the workbench and starts it in a ready working directory (./run by
# default, or $CORVANE_HOME): a first settings file is written there when none
# exists, the help files when they are missing or older than their source, and
# the example user task cxrevers.exe.
# Arguments are passed to the workbench (-m, -l, -x [n]).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-packages.sh" g++ cmake make pkg-config libncurses-dev ncurses-term libchafa-dev libglib2.0-dev libpng-dev zlib1g-dev console-setup-linux libsdl2-dev libsndfile1-dev libsigrok-dev libpulse-dev libasound2-dev
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target corvane corvane-setup corvane-helpc corvane-pm97 corvane-macro corvane-convert cxrevers >/dev/null
work="${CORVANE_HOME:-$here/run}"
"$here/build/tools/corvane-setup" "$work" >/dev/null
# The help files, compiled from help/zq.txt when missing or older than it.
if [ ! -f "$work/zq.hlp" ] || [ ! -f "$work/zq.hl2" ] || [ "$here/help/zq.txt" -nt "$work/zq.hlp" ]; then
  "$here/build/tools/corvane-helpc" "$here/help/zq.txt" "$work" >/dev/null
fi
# The user task of the examples, where U lists the tasks of a fresh settings file
# (its user-task path is empty: the working directory).
if [ ! -f "$work/cxrevers.exe" ] || [ "$here/build/examples/tasks/cxrevers.exe" -nt "$work/cxrevers.exe" ]; then
  cp "$here/build/examples/tasks/cxrevers.exe" "$work/cxrevers.exe"
fi
cd "$work"
exec "$here/build/src/corvane" "$@"
