#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default) from its seed corpus in fuzz/corpus/<name>,
# after replaying every saved regression input in fuzz/regressions/<name>.
# A crash, a sanitizer report or a hang (over 5 s on one input) fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENCH_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  seeds=fuzz/corpus/$name
  regressions=fuzz/regressions/$name
  mkdir -p "$work/$name"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$target" -timeout=5 "$regressions"/* >"$work/$name.replay.log" 2>&1 || {
      echo "fuzz: $name fails on a saved regression input:"; tail -n 30 "$work/$name.replay.log"; status=1; continue; }
  fi
  if "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name: $runs inputs in ${seconds}s, nothing found"
  else
    echo "fuzz: $name FAILED:"; tail -n 40 "$work/$name.log"
    ls "$work/$name-"* 2>/dev/null | sed 's/^/fuzz: input saved as /'
    status=1
  fi
done
exit $status
