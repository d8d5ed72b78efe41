#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with the whole test
# suite (call counts under callgrind included); the Debian package's build,
# with the hardening flags, with the tests of the exact work and the
# package's (lintian included); the same code built with Clang,
# at -O3 and at -O2, with the tests of the exact work (call counts, object
# code, the programs' printed bytes); a cross build for aarch64 whose programs
# the normal build's tests run under qemu; the code built with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets for a
# bounded time each. Needs no terminal and no display: the tests start their
# own pseudo-terminals and X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# Each stage's heading says how long the command has run so far.
stage() { echo "== $1 (at ${SECONDS} s)"; }

stage "normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCH_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900

# The package's build: the hardening flags must leave the timed work as it
# is, and the package must pass its checks.
stage "package build"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCH_WERROR=ON \
  -DBENCH_HARDENING=ON >/dev/null
cmake --build build-package -j "$jobs"
ctest --test-dir build-package -j "$jobs" --output-on-failure --timeout 900 -L 'callgrind|object_code|package'

# The tests that run a program with redirected streams and compare its bytes.
redirected='^(ProgramsInAPipeline\.|LoopDosClockProgram\.WithoutATerminal|Programs/FibonacciProgram\.|Redirected\.(EachProgram|ArgumentsAreIgnored|AnyReply)|ConsolePrograms/RedirectedProgram\.ArbitraryInput)'

# Clang: what keeps the work must hold under the second compiler too. Valgrind
# reads DWARF 4, not Clang's default DWARF 5.
for level in O3 O2; do
  stage "clang build at -$level"
  CC=clang CXX=clang++ cmake -S . -B "build-clang-$level" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-$level -DNDEBUG -gdwarf-4" -DBENCH_WERROR=ON >/dev/null
  cmake --build "build-clang-$level" -j "$jobs"
  ctest --test-dir "build-clang-$level" -j "$jobs" --output-on-failure --timeout 900 -L 'callgrind|object_code'
  ctest --test-dir "build-clang-$level" -j "$jobs" --output-on-failure --timeout 900 \
    -R "$redirected|^LoopDosClockProgram\.PassFunctionGetsJ\$"
done

# aarch64, which has no 64-bit-significand format: the console programs
# cross-built, their loops' object code read back, and the normal build's
# redirected-stream tests run on them under qemu.
stage "aarch64 cross build"
cmake -S . -B build-aarch64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCH_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake >/dev/null
cmake --build build-aarch64 -j "$jobs"
ctest --test-dir build-aarch64 --output-on-failure --timeout 900
BENCH_PROGRAM_DIR="$PWD/build-aarch64/bin" BENCH_PROGRAM_EMULATOR="qemu-aarch64 -L /usr/aarch64-linux-gnu" \
  ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900 -R "$redirected"

stage "sanitizer build"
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

stage "fuzzing"
bash fuzz/run.sh
stage "all passed"
