#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default) from its seed corpus in fuzz/corpus/<name>,
# after replaying every saved regression input in fuzz/regressions/<name>:
# the workflow preset fuzz, whose tests (one per target, Fuzz.<name>, see
# fuzz/run_target.sh) run side by side, as many at a time as there are
# processors. A crash, a sanitizer report or a hang (over 5 s on one input)
# fails the run; the input is kept in build-fuzz/found.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset fuzz
