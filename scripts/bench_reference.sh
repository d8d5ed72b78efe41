#!/usr/bin/env bash
# bench_reference.sh [BUILD_DIR] [--pairs N] [--only NAME...]
# Prints each program's time per pass (or per call) beside a hand-written
# reference kernel of its row built with the same compiler and flags, with
# the ratio and what the division by 2 adds (see bench_reference.py). Builds
# the programs, the suite and the kernels first. A benchmark: it prints
# figures and judges nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[[ $# -gt 0 ]] && shift
cmake --build "$build" --target bench_all_programs suite reference_kernels reference_kernels_multiply -j8 >/dev/null
exec python3 "$here/bench_reference.py" "$build" "$@"
