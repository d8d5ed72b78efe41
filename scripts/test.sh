#!/usr/bin/env bash
# Builds and runs every test, one workflow preset of CMakePresets.json per
# build (cmake --workflow --preset NAME runs any one of them alone); each
# build preset names the targets that its tests need, so a build that runs
# only some labels compiles only those tests and the programs they run:
#   (first)       every C++ file laid out as .clang-format says
#   gcc           the normal build with the whole test suite (call counts
#                 under callgrind included)
#   package       the Debian package's build, with the hardening flags: the
#                 call counts and object code again, and the package's tests
#                 (lintian included)
#   clang-O3, clang-O2, gcc-lto-O3, clang-lto-O3
#                 the same code built with Clang at -O3 and -O2, and with
#                 link-time optimisation, with the tests of the exact work:
#                 those labelled callgrind, object_code, debugger and
#                 redirected (the programs' printed bytes); these builds make
#                 only the programs, which the normal build's tests run on,
#                 so they come after that build
#   aarch64       a cross build whose loops' object code is read back, and on
#                 whose programs the normal build's tests labelled redirected
#                 run under qemu
#   sanitize      the code built with AddressSanitizer and
#                 UndefinedBehaviorSanitizer
#   fuzz          the fuzz targets, for a bounded time each (fuzz/run.sh)
# Needs no terminal and no display: the tests start their own
# pseudo-terminals and X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
# The presets name no number of jobs: the builds and tests use every
# processor.
export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
export CTEST_PARALLEL_LEVEL=$(nproc)
# Each stage's heading says how long the command has run so far.
stage() { echo "== $1 (at ${SECONDS} s)"; }
# Runs one workflow preset; the configure step's report is left out (its
# errors still show).
workflow() {
  cmake --workflow --preset "$1" 2>&1 |
    sed -u -e '/^-- /d' -e '/^Preset \(CMake\|environment\) variables:$/d' -e '/^  [A-Za-z_][A-Za-z0-9_]*\(:[A-Z]*\)\?=".*"$/d' | cat -s
}

stage "layout of the C++ files (.clang-format)"
bash scripts/check_format.sh
stage "normal build (gcc)"
workflow gcc
stage "package build (package)"
workflow package
stage "clang build at -O3 (clang-O3)"
workflow clang-O3
stage "clang build at -O2 (clang-O2)"
workflow clang-O2
stage "gcc build at -O3 with link-time optimisation (gcc-lto-O3)"
workflow gcc-lto-O3
stage "clang build at -O3 with link-time optimisation (clang-lto-O3)"
workflow clang-lto-O3
# Runs the normal build's tests, so it comes after that build.
stage "aarch64 cross build, its programs under qemu (aarch64)"
workflow aarch64
stage "sanitizer build (sanitize)"
workflow sanitize
stage "fuzzing (fuzz)"
workflow fuzz
stage "all passed"
