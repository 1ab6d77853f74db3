#!/usr/bin/env bash
# fourier_batch.sh IN_DIR OUT_DIR: the spectrum of every signal file (*.ffd) of IN_DIR,
# saved under the same name in OUT_DIR, and the moments of each spectrum (of its
# real parts) in OUT_DIR/moments.txt, one line per file.
#
# The files are shared out among headless runs of the workbench, one run per
# core (xargs -P), many files per run. Each run is strict (CORVANE_ON_ERROR=exit):
# a file that cannot be done (an error box: not a signal file, a point count
# that is not a power of two, ...) ends that run; the file and the box's lines go
# to OUT_DIR/errors.txt, and the files after it are done by a new run. The script
# then ends with status 1.
#
# The workbench is build/src/corvane beside this folder, or $CORVANE; its setup
# tool build/tools/corvane-setup, or $CORVANE_SETUP.
set -euo pipefail
# (Every process spared counts: a run of a few dozen files takes milliseconds.)
script="$(cd "${BASH_SOURCE[0]%/*}" && pwd)/${BASH_SOURCE[0]##*/}"
corvane="${CORVANE:-${script%/*}/../build/src/corvane}"
setup="${CORVANE_SETUP:-${script%/*}/../build/tools/corvane-setup}"

# ---- One run's share: fourier_batch.sh --run SCRATCH OUT_DIR FILE... ----------------
run_share() {
  local scratch=$1 out=$2
  shift 2
  local -a inputs=("$@")
  # A working directory of its own (the first one free of those made for the
  # runs, taken by creating its "taken" file, which fails when it exists): the
  # settings file, and a copy of each input under a name the file-name field
  # takes (eight characters at most). Copies, not links: a save writes through a
  # link, and would replace the input itself. Names that do not fit get a made-up one,
  # "~" and a number, which no fitting name has.
  local work taken=""
  set -o noclobber
  for work in "$scratch"/run*; do
    if { : >"$work/taken"; } 2>/dev/null; then
      taken=yes
      break
    fi
  done
  set +o noclobber
  [[ -n $taken ]] || { echo "fourier_batch.sh: no working directory left for a run" >&2; exit 1; }
  local -a names=() links=() odd=()
  local file base stem k=0
  for file in "$@"; do
    base=${file##*/}
    stem=${base%.*}
    if [[ $stem =~ ^[A-Za-z0-9_.+-]{1,8}$ ]]; then
      links+=("$file")
    else
      printf -v stem '~%04d' "$k"
      odd+=("$file" "$work/$stem.ffd")
    fi
    names+=("$stem")
    k=$((k + 1))
  done
  ln -s -t "$work" "$scratch/SYSPAR.FFT"
  ((${#links[@]} == 0)) || cp -t "$work" "${links[@]}"
  for ((k = 0; k < ${#odd[@]}; k += 2)); do cp "${odd[k]}" "${odd[k + 1]}"; done
  cd "$work"
  # What is saved after this mark is a spectrum.
  : >started

  # Each file: load it into memory 0, transform it, dump the moments screen, and
  # save memory 0 under the same name (Y: the input's copy is there already).
  local first=0 i status keys
  local -a moments
  while ((first < ${#names[@]})); do
    keys=""
    for ((i = first; i < ${#names[@]}; i++)); do
      keys+="LSM0${names[i]}<Enter>CFTCMD<dump><Enter>SSB0${names[i]}<Enter>Y<Enter>"
    done
    printf '%sQPRY' "$keys" >keys.txt
    status=0
    CORVANE_DISPLAY=headless CORVANE_KEYS=keys.txt CORVANE_ON_ERROR=exit \
      "$corvane" -x >screens.txt 2>errors.txt || status=$?

    # The moments screens, in the order of the files: one line of eight values each.
    awk '/^=== / { if (m) print v; m = 0; v = ""; next }
         /^Moments of the distribution :$/ { m = 1; next }
         m && /^(Mean|Average deviation|Standard deviation|Variance|Skewness|Kurtosis|Minimum|Maximum) *:/ {
           sub(/^[^:]*: */, ""); v = v " " $0 }
         END { if (m) print v }' screens.txt >moments.txt
    mapfile -t moments <moments.txt
    # A file is done when its spectrum was saved over its copy.
    for ((i = first; i < ${#names[@]}; i++)); do
      [[ ${names[i]}.ffd -nt started ]] || break
      printf '%s%s\n' "${inputs[i]##*/}" "${moments[i - first]:-}" >>moments.part
    done
    if ((i < ${#names[@]})); then
      # This file ended the run (or the run ended before it): named, then skipped.
      { printf '%s: exit status %d\n' "${inputs[i]##*/}" "$status"; cat errors.txt; } >>errors.part
      i=$((i + 1))
    fi
    first=$i
  done

  # The spectra into OUT_DIR, under the names of their inputs.
  local -a spectra=()
  for ((k = 0; k < ${#names[@]}; k++)); do
    [[ ${names[k]}.ffd -nt started ]] || continue
    if [[ ${names[k]} == "~"* ]]; then
      base=${inputs[k]##*/}
      mv -f "${names[k]}.ffd" "$out/${base%.*}.ffd"
    else
      spectra+=("${names[k]}.ffd")
    fi
  done
  ((${#spectra[@]} == 0)) || mv -f -t "$out" "${spectra[@]}"
}

if [[ ${1:-} == --run ]]; then
  shift
  run_share "$@"
  exit 0
fi

# ---- The whole job ---------------------------------------------------------------
if [[ $# -ne 2 ]]; then
  echo "usage: $0 IN_DIR OUT_DIR" >&2
  exit 2
fi
in="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$setup" "$scratch" >/dev/null

shopt -s nullglob nocaseglob
files=("$in"/*.ffd)
shopt -u nocaseglob
cores="$(nproc)"
# One run per core, and no run for fewer than eight files.
per=$(( (${#files[@]} + cores - 1) / cores ))
((per >= 8)) || per=8
if ((${#files[@]} > 0)); then
  runs=$(( (${#files[@]} + per - 1) / per ))
  dirs=()
  for ((r = 0; r < runs; r++)); do dirs+=("$scratch/run$r"); done
  mkdir "${dirs[@]}"
  printf '%s\0' "${files[@]}" | xargs -0 -n "$per" -P "$cores" "$BASH" "$script" --run "$scratch" "$out"
fi

{
  echo "# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum"
  parts=("$scratch"/run*/moments.part)
  ((${#parts[@]} == 0)) || LC_ALL=C sort "${parts[@]}"
} >"$out/moments.txt"
rm -f "$out/errors.txt"
if compgen -G "$scratch/run*/errors.part" >/dev/null; then
  cat "$scratch"/run*/errors.part >"$out/errors.txt"
  echo "fourier_batch.sh: some files were not done; see $out/errors.txt" >&2
  exit 1
fi
