#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of inputs:
#   scripts/fuzz.sh BUILD_DIR [RUNS]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$(cd "$1" && pwd)
runs=${2:-20000}
# Room for the largest map file, 400 x 400 cells after the 14-byte header, and some bytes
# past its end. Without a length control the fuzzer tries every length up to this at once
# instead of growing towards it over millions of inputs.
max_len=160256
# libFuzzer's own leak check stays on; the file names the one allocation of the system's
# libraries that it would otherwise stop on. It comes last, so it is the one in force.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$top/tests/fuzz/lsan_suppressions.txt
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

# The targets that run the program, each as two jobs at once (-jobs), as a long fuzzing run
# is started: every job must run a program of its own, unseen by the other, and end well.
for name in fuzz_dropped_paths fuzz_handover_payload fuzz_file_dialog_path; do
  target="$dir/tests/fuzz/$name"
  [ -x "$target" ] || continue
  work=$(mktemp -d)
  mkdir "$work/corpus"
  cp -r "$top/tests/fuzz/corpus/${name#fuzz_}"/. "$work/corpus"/
  if (cd "$work" && "$target" -runs=200 -jobs=2 -workers=2 -max_len="$max_len" -len_control=0 \
    "$work/corpus" >"$work/jobs.log" 2>&1) &&
    grep -q '^Done 200 runs' "$work/fuzz-0.log" && grep -q '^Done 200 runs' "$work/fuzz-1.log"; then
    echo "fuzz: $name ran as two jobs at once"
  else
    echo "fuzz: $name did not run as two jobs at once"
    tail -n 20 "$work"/*.log
    status=1
  fi
  rm -rf "$work"
done
exit $status
