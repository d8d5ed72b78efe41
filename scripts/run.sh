#!/usr/bin/env bash
# Builds the suite's command and the eleven programs (the preset run: the
# normal build in build/, without its tests) and runs the suite: each of the
# eleven benchmarks in turn, checked and timed, then the table of results.
# Arguments go to the suite (for example --repeat 5, --only MOLDRAK, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake --preset run >/dev/null
cmake --build --preset run
exec build/bin/cpubench "$@"
