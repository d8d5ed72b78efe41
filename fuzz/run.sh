#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default) from its seed corpus in fuzz/corpus/<name>,
# after replaying every saved regression input in fuzz/regressions/<name>.
# A crash, a sanitizer report or a hang (over 5 s on one input) fails the run.
# The targets run side by side, as many at a time as there are processors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBENCH_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one target; its report goes to $work/<name>.result, its status is the
# run's.
fuzz_one() {
  local target=$1 name=${1##*/fuzz_}
  local seeds=fuzz/corpus/$name regressions=fuzz/regressions/$name
  local result=$work/$name.result
  mkdir -p "$work/$name"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$target" -timeout=5 "$regressions"/* >"$work/$name.replay.log" 2>&1; then
      { echo "fuzz: $name fails on a saved regression input:"; tail -n 30 "$work/$name.replay.log"; } >"$result"
      return 1
    fi
  fi
  if "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name: $runs inputs in ${seconds}s, nothing found" >"$result"
  else
    # Keep the input past the clean-up, so it can become a regression input.
    mkdir -p build-fuzz/found
    cp "$work/$name-"* build-fuzz/found/ 2>/dev/null || true
    { echo "fuzz: $name FAILED:"; tail -n 40 "$work/$name.log"
      ls build-fuzz/found/"$name-"* 2>/dev/null | sed 's/^/fuzz: input saved as /'; } >"$result"
    return 1
  fi
}

status=0
pids=()
# The targets of the sources, so that a binary left in the build folder by a
# target since renamed or removed is not run.
for source in fuzz/target_*.cpp; do
  name=${source#fuzz/target_}
  fuzz_one "build-fuzz/fuzz/fuzz_${name%.cpp}" &
  pids+=("$!")
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$work"/*.result
exit $status
