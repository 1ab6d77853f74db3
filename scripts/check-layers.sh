#!/usr/bin/env bash
# The layers of src/, top to bottom, and what each folder may include: reads
# every #include "folder/..." line under SRC_DIR (default: the src/ beside this
# script) and fails, naming file and line, when one crosses a layer upwards or
# between subsystems without a listed arrow, or names a folder with no place here;
# and when a file outside pc/ includes a host library's header (the terminal's,
# the graphics', the pictures', the sound files', the instruments'): pc/ alone
# talks to the host.
# Usage: scripts/check-layers.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }

# folder:what it may include besides itself. The order is the layers' order,
# top to bottom; a sub-folder not listed (pc/terminal, pc/headless) is its parent.
# Between subsystems only these arrows: stats -> plot (the class graph draws with
# plot_graph; the statistics use the plot's curve arrays as their scratch space)
# and acquire -> generate (the window formulas; the generator forms' field helpers).
rules='
app:app/menus generate analysis stats files plot acquire automation core ui pc
app/menus:generate analysis stats files plot acquire automation core ui pc
generate:automation core ui pc
analysis:automation core ui pc
stats:plot automation core ui pc
files:automation core ui pc
plot:automation core ui pc
acquire:generate automation core ui pc
automation:core ui pc
core:ui pc
ui:pc
pc:
'

cd "$src"
mapfile -d '' files < <(find . -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ "${#files[@]}" -gt 0 ] || { echo "check-layers: no sources under $src" >&2; exit 2; }
exec awk -v rules="$rules" '
    # The folder a path belongs to: app/menus by its two parts, any other by its first.
    function folder_of(path,   parts, n) {
      n = split(path, parts, "/")
      if (n > 2 && parts[1] == "app" && parts[2] == "menus") return "app/menus"
      return parts[1]
    }
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; ++i) {
        if (lines[i] == "") continue
        split(lines[i], kv, ":")
        known[kv[1]] = 1
        m = split(kv[2], targets, " ")
        for (j = 1; j <= m; ++j) allowed[kv[1], targets[j]] = 1
      }
      bad = 0
    }
    FNR == 1 {
      file = FILENAME
      sub(/^\.\//, "", file)
      own = folder_of(file)
      if (!(own in known)) {
        printf "src/%s: folder %s has no place in the layers (scripts/check-layers.sh)\n", file, own
        ++bad
      }
    }
    /^[ \t]*#[ \t]*include[ \t]*"[^"]*\/[^"]*"/ {
      path = $0
      sub(/^[^"]*"/, "", path)
      sub(/".*$/, "", path)
      to = folder_of(path)
      if (to == own || !(own in known)) next
      if (!(to in known)) {
        printf "src/%s:%d: includes %s, a folder with no place in the layers\n", file, FNR, path
        ++bad
      } else if (!((own, to) in allowed)) {
        printf "src/%s:%d: %s may not include %s (%s)\n", file, FNR, own, to, path
        ++bad
      }
    }
    # <curses.h>, <ncursesw/curses.h>, <term.h>, <termios.h>, <asm/termbits.h>,
    # <chafa.h>, <glib.h>, <SDL2/SDL.h>, <png.h>, <zlib.h>, <sndfile.h>,
    # <libsigrok/libsigrok.h>, <pulse/pulseaudio.h>, <alsa/asoundlib.h> ...
    /^[ \t]*#[ \t]*include[ \t]*<(n?curses|ncursesw\/|term\.h|termios\.h|asm\/termbits|chafa|glib|SDL|png\.h|zlib\.h|sndfile|libsigrok|pulse\/|alsa\/)/ {
      if (own == "pc" || !(own in known)) next
      header = $0
      sub(/^[^<]*</, "", header)
      sub(/>.*$/, "", header)
      printf "src/%s:%d: %s may not include the host header %s (only pc/ does)\n", file, FNR, own, header
      ++bad
    }
    END {
      if (bad) {
        printf "%d include(s) against the layers; the README (For developers) lists what each folder may include.\n", bad
        exit 1
      }
    }' "${files[@]}"
