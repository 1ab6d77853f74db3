#!/bin/bash
# fourier_batch.sbatch: fourier_batch.sh as a Slurm job array, for more files than
# a few hosts do in good time. Each task of the array does one share of the files
# of IN_DIR on its node, as on one machine, into OUT_DIR/task.N; a last job merges
# the shares into OUT_DIR as fourier_batch.sh leaves it (spectra, moments.txt,
# errors.txt):
#
#   jobs=$(sbatch --parsable --array=0-15 fourier_batch.sbatch IN_DIR OUT_DIR)
#   sbatch --dependency=afterany:$jobs fourier_batch.sbatch --merge OUT_DIR
#
# IN_DIR and OUT_DIR must be on a file system every node sees (as the cluster's
# home or scratch directories are). sbatch runs a copy of this script:
# fourier_batch.sh is taken beside the script as it was submitted (scontrol
# names it), or from $FOURIER_BATCH.
#SBATCH --job-name=fourier_batch
#SBATCH --nodes=1
#SBATCH --cpus-per-task=8
#SBATCH --output=fourier_batch-%A_%a.out
set -euo pipefail
shopt -s nullglob

if [[ ${1:-} == --merge ]]; then
  out=$2
  {
    echo "# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum"
    for part in "$out"/task.*/moments.txt; do tail -n +2 "$part"; done | LC_ALL=C sort
  } >"$out/moments.txt.new"
  rm -f "$out/errors.txt"
  errors=("$out"/task.*/errors.txt)
  ((${#errors[@]} == 0)) || cat "${errors[@]}" >"$out/errors.txt"
  rm -f "$out"/task.*/moments.txt "$out"/task.*/errors.txt
  for task in "$out"/task.*; do
    spectra=("$task"/*)
    ((${#spectra[@]} == 0)) || mv -f -t "$out" "${spectra[@]}"
    rmdir "$task"
  done
  mv -f "$out/moments.txt.new" "$out/moments.txt"
  [[ ! -f $out/errors.txt ]] || { echo "fourier_batch.sbatch: some files were not done; see $out/errors.txt" >&2; exit 1; }
  exit 0
fi

(($# == 2)) || { echo "usage: sbatch --array=0-N $0 IN_DIR OUT_DIR; then $0 --merge OUT_DIR" >&2; exit 2; }
in=$1 out=$2
task=${SLURM_ARRAY_TASK_ID:?run as a job array: sbatch --array=0-N}
tasks=${SLURM_ARRAY_TASK_COUNT:?run as a job array: sbatch --array=0-N}
first=${SLURM_ARRAY_TASK_MIN:-0}
if [[ -z ${FOURIER_BATCH:-} ]]; then
  cd "${SLURM_SUBMIT_DIR:-.}"
  submitted=$(scontrol show job "$SLURM_JOB_ID" | sed -n 's/^ *Command=\([^ ]*\).*/\1/p' | head -n 1)
  FOURIER_BATCH="$(dirname "$submitted")/fourier_batch.sh"
fi

# This task's share: every TASKS-th file from its own place on, copied to the
# node (a share's files go to one directory, the way fourier_batch.sh takes them).
shopt -s nocaseglob
files=("$in"/*.ffd)
shopt -u nocaseglob
share="$(mktemp -d)"
trap 'rm -rf "$share"' EXIT
for ((k = task - first; k < ${#files[@]}; k += tasks)); do cp -- "${files[k]}" "$share/"; done
status=0
"$BASH" "$FOURIER_BATCH" "$share" "$out/task.$task" || status=$?
# A file that failed is in the share's errors.txt: the merge reports it.
((status <= 1)) || exit "$status"
