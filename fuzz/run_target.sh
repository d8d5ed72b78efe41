#!/usr/bin/env bash
# fuzz/run_target.sh TARGET NAME SOURCE_DIR FOUND_DIR: runs one fuzz target,
# as the fuzz build's CTest test Fuzz.NAME does. First it replays every saved
# regression input in fuzz/regressions/NAME, then fuzzes for FUZZ_SECONDS (20
# by default) from the seed corpus in fuzz/corpus/NAME. A crash, a sanitizer
# report or a hang (over 5 s on one input) fails it; the input that did is
# copied into FOUND_DIR, so it can become a regression input.
set -euo pipefail
target=$1 name=$2 source_dir=$3 found=$4
seconds=${FUZZ_SECONDS:-20}
seeds=$source_dir/fuzz/corpus/$name
regressions=$source_dir/fuzz/regressions/$name

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"

if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
  if ! "$target" -timeout=5 "$regressions"/* >"$work/replay.log" 2>&1; then
    echo "fuzz: $name fails on a saved regression input:"
    tail -n 30 "$work/replay.log"
    exit 1
  fi
fi
if "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$work/corpus" "$seeds" >"$work/run.log" 2>&1; then
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/run.log" | grep -o '[0-9]*$' || echo '?')
  echo "fuzz: $name: $runs inputs in ${seconds}s, nothing found"
else
  echo "fuzz: $name FAILED:"
  tail -n 40 "$work/run.log"
  mkdir -p "$found"
  for input in "$work/$name-"*; do
    [ -e "$input" ] || continue
    cp "$input" "$found/"
    echo "fuzz: input saved as $found/${input##*/}"
  done
  exit 1
fi
