#!/usr/bin/env bash
# The Debian package as ./package.sh builds it: its fields, its contents
# (dpkg-deb -c), the programs run from the unpacked package after the tree
# they were built in is gone, and lintian's verdict: no error, and every
# warning named in the README with its reason.
# Usage: tests/package/package_test.sh SOURCE_DIR OUT_DIR
set -euo pipefail
src="$1"
out="$2"
fail() { echo "package test: $*" >&2; exit 1; }

deb="$(JOBS="${JOBS:-6}" "$src/package.sh" "$out")"
[ -f "$deb" ] || fail "package.sh named no package ($deb)"
echo "built $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = 3.22-1 ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Description | head -n 1)" = "signal-processing workbench for the text console" ] ||
  fail "Description: $(field Description | head -n 1)"
# The libraries the programs link, as dpkg-shlibdeps found them; SDL2, which
# the window loads itself, named by hand.
for dependency in libc6 libncursesw6 libchafa0 libpng16-16 libsndfile1 libsdl2-2.0-0; do
  field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done

# The libraries the acquisition loads at its first use, suggested: the sound
# card's (the sound server's, else ALSA's) and sigrok's.
for suggestion in parallel libsigrok4 "libpulse0 | libasound2"; do
  field Suggests | tr ',' '\n' | sed 's/^ *//' | grep -qxF "$suggestion" ||
    fail "Suggests lacks $suggestion: $(field Suggests)"
done

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/bin/corvane ./usr/bin/corvane-setup ./usr/bin/corvane-macro ./usr/bin/corvane-convert \
    ./usr/bin/corvane-pm97 ./usr/bin/corvane-helpc ./usr/share/corvane/zq.hlp ./usr/share/corvane/zq.hl2 \
    ./usr/share/man/man1/corvane.1.gz ./usr/share/man/man1/corvane-setup.1.gz \
    ./usr/share/man/man1/corvane-macro.1.gz ./usr/share/man/man1/corvane-convert.1.gz \
    ./usr/share/man/man1/corvane-pm97.1.gz ./usr/share/man/man1/corvane-helpc.1.gz \
    ./usr/share/applications/corvane.desktop ./usr/share/icons/hicolor/scalable/apps/corvane.svg \
    ./usr/share/doc/corvane/copyright ./usr/share/doc/corvane/changelog.Debian.gz \
    ./usr/share/doc/corvane/README.md.gz ./usr/share/doc/corvane/examples/fourier_batch.sh \
    ./usr/lib/corvane/cxrevers.exe; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
outside="$(grep -vE '^\./(usr/.*)?$' <<<"$contents" || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"

# Unpacked elsewhere, the programs need nothing of the trees they came from.
scratch="$(mktemp -d /tmp/corvane-package-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
mkdir "$scratch/work"
(cd "$scratch/work" && PATH="$scratch/root/usr/bin:$PATH" corvane-setup . >/dev/null) ||
  fail "corvane-setup failed"
session="$(cd "$scratch/work" && printf 'h<dump>qQY' | PATH="$scratch/root/usr/bin:$PATH" \
  CORVANE_DISPLAY=headless corvane -l)" || fail "the session did not end with status 0"
grep -qx "MAIN MENU" <<<"$session" || fail "H showed no help page of the main menu: $session"

# man keeps a formatted copy of a page it showed at the usual width; removing
# the package removes the copies of its pages (under DPKG_ROOT, as dpkg runs it
# for another root), and no other package's.
mkdir -p "$scratch/control" "$scratch/dpkgroot/var/cache/man/cat1"
dpkg-deb -e "$deb" "$scratch/control"
[ -x "$scratch/control/postrm" ] || fail "the package has no postrm to remove man's copies of its pages"
for page in corvane corvane-setup corvane-convert parallel; do
  echo formatted | gzip >"$scratch/dpkgroot/var/cache/man/cat1/$page.1.gz"
done
DPKG_ROOT="$scratch/dpkgroot" "$scratch/control/postrm" remove || fail "postrm remove failed"
[ "$(ls "$scratch/dpkgroot/var/cache/man/cat1")" = parallel.1.gz ] ||
  fail "postrm left: $(ls "$scratch/dpkgroot/var/cache/man/cat1")"
DPKG_ROOT="$scratch/dpkgroot" "$scratch/control/postrm" purge || fail "postrm purge failed"

if command -v lintian >/dev/null; then
  # Lintian leaves a file of its own in its temporary directory: the scratch
  # directory takes it, so that the test leaves nothing in /tmp.
  mkdir "$scratch/tmp"
  report="$(TMPDIR="$scratch/tmp" lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
  echo "$report"
  ! grep -q '^E:' <<<"$report" || fail "lintian reports errors"
  for tag in $(awk '$1 == "W:" {print $3}' <<<"$report" | sort -u); do
    grep -qF "\`$tag\`" "$src/README.md" || fail "the README does not name lintian's warning $tag"
  done
else
  echo "lintian is not installed: its check is skipped"
fi
echo "package test passed"
