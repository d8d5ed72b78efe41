#!/usr/bin/env bash
# bench_store_scale.sh [MACHINES [RUNS]]
# The shared store at scale: starts a PostgreSQL server of its own in a
# temporary folder (as the tests start theirs: initdb and pg_ctl, as the
# postgres user when run as root, a Unix socket only, passwords), fills it
# through the store's own save with MACHINES machines (default 1000) of
# RUNS suite runs each (default 20) of all eleven programs, and prints the
# least wall time of three runs of `cpubench history`, `history PROGRAM`,
# `machines` and `machines --peers` on it; then stops the server. The gcc
# build is made first (build/). A benchmark: it prints figures and judges
# nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
machines=${1:-1000}
runs=${2:-20}

cd "$here"
echo "building the gcc build ..." >&2
cmake --preset gcc >/dev/null
cmake --build --preset gcc -j3 --target suite suite_store_scale >/dev/null
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
"$here/build/tests/suite/suite_store_scale" --shared "$machines" "$runs"
