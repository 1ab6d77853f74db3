#!/bin/bash
# fourier_batch.sh [--hosts FILE | -S HOST,HOST...] IN_DIR OUT_DIR: the spectrum of
# every signal file (*.ffd) of IN_DIR, saved under the same name in OUT_DIR, and the
# moments of the modulus of each spectrum in OUT_DIR/moments.txt, one line per file.
#
# On one machine the files are shared out among headless runs of the workbench,
# one run per core (xargs -P), many files per run. Each run is strict
# (CORVANE_ON_ERROR=exit): a file that cannot be done (an error box: not a signal
# file, a point count that is not a power of two, ...) ends that run; the file and
# the box's lines go to OUT_DIR/errors.txt, and the files after it are done by a
# new run. A file the transform does not turn into a spectrum (fewer than 32
# points, or a spectrum already) is named there too. The script then ends with
# status 1.
#
# With --hosts FILE (a host a line, as GNU parallel's --sshloginfile reads it) or
# -S HOST,HOST (parallel's --sshlogin), GNU parallel shares the files out among
# those machines over ssh: each share is sent to a host with this script, done
# there as on one machine, and its results brought back (--transfer --return
# --cleanup), so the hosts need no shared file system. Each host needs bash,
# rsync, GNU parallel and the workbench on its PATH. errors.txt names each file
# that failed with its host.
#
# The workbench is $CORVANE, else build/src/corvane beside this folder (in the
# source tree), else corvane on the PATH; its setup tool $CORVANE_SETUP, else
# build/tools/corvane-setup, else corvane-setup. CORVANE and CORVANE_SETUP, when
# set, are passed on to the hosts.
set -euo pipefail
shopt -s nullglob  # a pattern that matches nothing is no word
# (Every process spared counts: a run of a few dozen files takes milliseconds.)
script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/${BASH_SOURCE[0]##*/}"
here=${script%/*}
# Sets variable $1 to $2 when set, else to $3 when it is there, else to $4 (on the PATH).
find_program() {
  if [[ -n $2 ]]; then printf -v "$1" %s "$2"
  elif [[ -x $3 ]]; then printf -v "$1" %s "$3"
  else printf -v "$1" %s "$4"
  fi
}
find_program corvane "${CORVANE:-}" "$here/../build/src/corvane" corvane
find_program setup "${CORVANE_SETUP:-}" "$here/../build/tools/corvane-setup" corvane-setup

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

  # Each file: load it into memory 0, transform it, save memory 0 under the same
  # name (Y: the input's copy is there already), take the modulus of every point
  # (the complex operator O) and dump the moments screen of that.
  local first=0 i status keys domain
  # A share done for another machine names that machine with each failure.
  local where=${PARALLEL_SSHHOST:+ on $PARALLEL_SSHHOST}
  local -a moments finished=()
  while ((first < ${#names[@]})); do
    keys=""
    for ((i = first; i < ${#names[@]}; i++)); do
      keys+="LSM0${names[i]}<Enter>CFTSSB0${names[i]}<Enter>Y<Enter>CCPO<Space>CMD<dump><Enter>"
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
    # A file is done when its moments were shown, after its spectrum was saved,
    # and what was saved is a spectrum (domain F, the file's first byte): the
    # transform leaves a memory of fewer than 32 points alone, without a box,
    # and turns a spectrum back into a time signal. (read, not a process.)
    for ((i = first; i < ${#names[@]} && i - first < ${#moments[@]}; i++)); do
      domain=""
      read -r -n 1 domain <"${names[i]}.ffd" || true
      if [[ $domain == F ]]; then
        printf '%s%s\n' "${inputs[i]##*/}" "${moments[i - first]}" >>moments.part
        finished[i]=1
      else
        printf '%s%s: not transformed (a spectrum needs a time signal of 32 points or more)\n' \
          "${inputs[i]##*/}" "$where" >>errors.part
      fi
    done
    if ((i < ${#names[@]})); then
      # This file ended the run (or the run ended before it): named, then skipped.
      { printf '%s%s: exit status %d\n' "${inputs[i]##*/}" "$where" "$status"; cat errors.txt; } >>errors.part
      i=$((i + 1))
    fi
    first=$i
  done

  # The spectra into OUT_DIR, under the names of their inputs.
  local -a spectra=()
  for ((k = 0; k < ${#names[@]}; k++)); do
    [[ -n ${finished[k]:-} ]] || continue
    if [[ ${names[k]} == "~"* ]]; then
      base=${inputs[k]##*/}
      mv -f "${names[k]}.ffd" "$out/${base%.*}.ffd"
    else
      spectra+=("${names[k]}.ffd")
    fi
  done
  ((${#spectra[@]} == 0)) || mv -f -t "$out" "${spectra[@]}"
}

# ---- One machine's job: batch OUT_DIR FILE... ----------------------------------
# The spectra of the files into OUT_DIR with moments.txt and, when some failed,
# errors.txt. The same job serves the whole run on one machine and each share
# sent to a host (there as fourier_batch.sh --share IN_DIR OUT_DIR).
batch() {
  local out files
  mkdir -p "$1"
  out="$(cd "$1" && pwd)"
  shift
  files=("$@")
  local tool
  for tool in "$corvane" "$setup"; do
    command -v "$tool" >/dev/null ||
      { echo "fourier_batch.sh: $tool not found: install the workbench or set CORVANE and CORVANE_SETUP" >&2; exit 2; }
  done
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  "$setup" "$scratch" >/dev/null || exit 2
  local cores per runs r
  cores="$(nproc)"
  # One run per core, and no run for fewer than eight files.
  per=$(( (${#files[@]} + cores - 1) / cores ))
  ((per >= 8)) || per=8
  if ((${#files[@]} > 0)); then
    runs=$(( (${#files[@]} + per - 1) / per ))
    local -a dirs=()
    for ((r = 0; r < runs; r++)); do dirs+=("$scratch/run$r"); done
    mkdir "${dirs[@]}"
    printf '%s\0' "${files[@]}" | xargs -0 -n "$per" -P "$cores" "$BASH" "$script" --run "$scratch" "$out"
  fi

  {
    echo "# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum"
    local -a parts=("$scratch"/run*/moments.part)
    ((${#parts[@]} == 0)) || LC_ALL=C sort "${parts[@]}"
  } >"$out/moments.txt"
  rm -f "$out/errors.txt"
  if compgen -G "$scratch/run*/errors.part" >/dev/null; then
    cat "$scratch"/run*/errors.part >"$out/errors.txt"
    return 1
  fi
}

# ---- Across machines: the shares sent out by GNU parallel -----------------------
# The files go out in shares, two a host, one share at a time on each host (a
# share takes all the cores of its host). Share J is the directory SCRATCH/shareJ,
# holding copies of its files and of this script, sent as one transfer and done
# there as on one machine; its results come back as SCRATCH/shareJ.out and are
# merged into OUT_DIR here.
across_hosts() {
  local out=$1
  shift
  local -a files=("$@") login
  local count
  if [[ -n $host_file ]]; then
    login=(--sshloginfile "$host_file")
    count=$(grep -cv '^[[:space:]]*\(#.*\)\?$' "$host_file" || true)
  else
    login=(--sshlogin "$host_list")
    count=$(($(tr -cd , <<<"$host_list" | wc -c) + 1))
  fi
  ((count > 0)) || { echo "fourier_batch.sh: no hosts in $host_file" >&2; exit 2; }
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  local per=$(( (${#files[@]} + 2 * count - 1) / (2 * count) ))
  local shares=0 k
  for ((k = 0; k < ${#files[@]}; k += per)); do
    shares=$((shares + 1))
    mkdir "$scratch/share$shares"
    cp -t "$scratch/share$shares" "$script" "${files[@]:k:per}"
  done
  local -a pass=()
  [[ -z ${CORVANE:-} ]] || pass+=(--env CORVANE)
  [[ -z ${CORVANE_SETUP:-} ]] || pass+=(--env CORVANE_SETUP)
  if ((shares > 0)); then
    # SCRATCH/./shareJ arrives as shareJ in the job's own directory on its host
    # (--workdir ...); shareJ.out comes back beside it.
    for ((k = 1; k <= shares; k++)); do echo "$scratch/./share$k"; done |
      parallel --will-cite -j1 "${login[@]}" "${pass[@]}" --workdir ... \
        --transferfile {} --return {}.out --cleanup --joblog "$scratch/joblog" \
        bash {/}/"${script##*/}" --share {/} {/}.out || true
  fi

  # The hosts of the shares and their exit statuses, from the job log.
  local -A host=() status=()
  local seq login_line code
  if [[ -f $scratch/joblog ]]; then
    while IFS=$'\t' read -r seq login_line _ _ _ _ code _; do
      [[ $seq =~ ^[0-9]+$ ]] || continue
      host[$seq]=${login_line##* }
      status[$seq]=$code
    done <"$scratch/joblog"
  fi

  rm -f "$out/errors.txt"
  local j back name
  for ((j = 1; j <= shares; j++)); do
    back="$scratch/share$j.out"
    if [[ -f $back/moments.txt ]]; then
      tail -n +2 "$back/moments.txt" >>"$scratch/moments.all"
      [[ ! -f $back/errors.txt ]] || cat "$back/errors.txt" >>"$out/errors.txt"
      rm -f "$back/moments.txt" "$back/errors.txt"
      if compgen -G "$back/*" >/dev/null; then mv -f -t "$out" "$back"/*; fi
    else
      # The share did not come back: each of its files is named with the host.
      for name in "$scratch/share$j"/*; do
        [[ $name != */"${script##*/}" ]] || continue
        printf '%s on %s: not done, exit status %s (no results came back)\n' "${name##*/}" \
          "${host[$j]:-no host}" "${status[$j]:-unknown}"
      done >>"$out/errors.txt"
    fi
  done
  {
    echo "# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum"
    [[ ! -f $scratch/moments.all ]] || LC_ALL=C sort "$scratch/moments.all"
  } >"$out/moments.txt"
  [[ ! -f $out/errors.txt ]]
}

usage() {
  echo "usage: $0 [--hosts FILE | -S HOST,HOST...] IN_DIR OUT_DIR" >&2
  exit 2
}

case ${1:-} in
  --run)
    shift
    run_share "$@"
    exit 0
    ;;
  --share)
    # One share sent to a host: IN_DIR OUT_DIR as on one machine, quietly.
    (($# == 3)) || usage
    shopt -s nullglob nocaseglob
    files=("$2"/*.ffd)
    shopt -u nocaseglob
    status=0
    batch "$3" "${files[@]}" || status=$?
    exit "$status"
    ;;
esac

# ---- The whole job ---------------------------------------------------------------
host_file="" host_list=""
case ${1:-} in
  --hosts)
    (($# >= 2)) || usage
    host_file="$(cd "$(dirname "$2")" && pwd)/${2##*/}"
    shift 2
    ;;
  -S)
    (($# >= 2)) || usage
    host_list=$2
    shift 2
    ;;
esac
(($# == 2)) || usage
in="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
shopt -s nullglob nocaseglob
files=("$in"/*.ffd)
shopt -u nocaseglob

status=0
if [[ -n $host_file$host_list ]]; then
  across_hosts "$out" "${files[@]}" || status=$?
else
  batch "$out" "${files[@]}" || status=$?
fi
if ((status != 0)); then
  echo "fourier_batch.sh: some files were not done; see $out/errors.txt" >&2
  exit 1
fi
