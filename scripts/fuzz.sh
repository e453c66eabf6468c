#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of inputs:
#   scripts/fuzz.sh BUILD_DIR [RUNS]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$1
runs=${2:-20000}
# Room for the largest map file, 400 x 400 cells after the 14-byte header, and some bytes
# past its end. Without a length control the fuzzer tries every length up to this at once
# instead of growing towards it over millions of inputs.
max_len=160256
status=0
for target in "$dir"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$top/tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $name for $runs inputs"
  if ! "$target" -runs="$runs" -max_len="$max_len" -len_control=0 -print_final_stats=1 "$work" \
    >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    status=1
  fi
  # The inputs run, the largest one and the largest kept in the corpus, to show how far the
  # run reached.
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
  largest=$(sed -n 's/^.*: largest input \([0-9]*\) bytes$/\1/p' "$work.log" | tail -n 1)
  kept=$(find "$work" -type f -printf '%s\n' | sort -n | tail -n 1)
  echo "fuzz: $name ran ${executed:-?} inputs, the largest ${largest:-?} bytes;" \
    "largest corpus input ${kept:-0} bytes"
  rm -rf "$work" "$work.log"
done
exit $status
