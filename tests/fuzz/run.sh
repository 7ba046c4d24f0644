#!/usr/bin/env bash
# Runs a fuzz target from its seeds: the files of the seed folder (when it
# exists) and the seeds the target writes itself, gathered in a corpus
# folder, then libFuzzer with the options given (-runs=N for a smoke test,
# -max_total_time=S for a long run). Sanitizer findings end the run.
#   run.sh <target> <seed folder> [libFuzzer options...]
# FUZZ_CORPUS names the corpus folder to use and keep; without it a
# temporary one is made and removed.
set -euo pipefail
target=$1
seeds=$2
shift 2
if [[ -n "${FUZZ_CORPUS:-}" ]]; then
  corpus=$FUZZ_CORPUS
  mkdir -p "$corpus"
else
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
if [[ -d "$seeds" ]]; then cp "$seeds"/* "$corpus"/; fi
FUZZ_WRITE_SEEDS="$corpus" "$target"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
"$target" -seed=1 -timeout=60 -artifact_prefix="$PWD/" "$@" "$corpus"
