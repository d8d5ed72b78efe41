#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with the whole test
# suite (call counts under callgrind included), then the same code built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a
# bounded time each. Needs no terminal and no display: the tests start their
# own pseudo-terminals and X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCH_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900

echo "== sanitizer build"
# Warnings are held to zero by the normal build; with the sanitizers' extra
# code GCC 12 warns falsely inside the standard library (std::regex), so
# they are not errors here.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCH_WERROR=OFF \
  -DBENCH_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
# Left out here: the callgrind runs (valgrind cannot run the sanitizers'
# runtime) and the object-code tests, which read the stores of the normal
# build's loops; the instrumented code puts its checks between them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 900 -LE 'callgrind|object_code'

if [ -f fuzz/run.sh ]; then
  echo "== fuzzing"
  bash fuzz/run.sh
fi
