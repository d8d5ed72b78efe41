#!/usr/bin/env bash
# Builds every program and runs the suite: each of the eleven benchmarks in turn,
# checked and timed, then the table of results. Arguments go to the suite
# (for example --repeat 5, --only MOLDRAK, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/bin/cpubench "$@"
