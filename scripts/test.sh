#!/usr/bin/env bash
# Builds and runs every test, one preset of CMakePresets.json per build, with
# the configure, build and test steps of its workflow preset (cmake
# --workflow --preset NAME runs any one of them alone); each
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
#                 so their tests wait for that build
#   aarch64       a cross build whose loops' object code is read back, and on
#                 whose programs the normal build's tests labelled redirected
#                 run under qemu
#   sanitize      the code built with AddressSanitizer and
#                 UndefinedBehaviorSanitizer
#   fuzz          the fuzz targets, for a bounded time each (fuzz/run.sh)
# The builds are independent but for that one order, so they run side by
# side: every configure at once, the builds in lanes (two with 8 processors
# or more, else one, so that no more than two compile at a time), each
# build's tests as soon as it is built, beside the builds that follow. Each
# preset's steps write to build-logs/NAME.log, which is shown whole when the
# preset ends; the command fails if any step of any preset fails.
# Needs no terminal and no display: the tests start their own
# pseudo-terminals and X servers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
# The presets name no number of jobs: each build and each preset's tests use
# every processor.
export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
export CTEST_PARALLEL_LEVEL=$(nproc)
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# The lanes of builds, in order: a build starts when the one before it in
# its lane has ended. The sanitizer build, the longest, has a lane of its
# own; in one lane it follows gcc, whose tests then run beside it. The
# exact-work and aarch64 builds come after gcc, as their tests run that
# build's tests.
if (($(nproc) >= 8)); then
  lanes=("gcc package fuzz clang-O3 clang-O2 gcc-lto-O3 clang-lto-O3 aarch64" "sanitize")
else
  lanes=("gcc sanitize package fuzz clang-O3 clang-O2 gcc-lto-O3 clang-lto-O3 aarch64")
fi
# The presets whose tests run the gcc build's tests.
needs_gcc=" clang-O3 clang-O2 gcc-lto-O3 clang-lto-O3 aarch64 "

# Leaves the configure step's report out of a log (its errors still show).
quiet() {
  sed -e '/^-- /d' -e '/^Preset \(CMake\|environment\) variables:$/d' \
    -e '/^  [A-Za-z_][A-Za-z0-9_]*\(:[A-Z]*\)\?=".*"$/d' "$1" | cat -s
}
# Marks that preset $1's build has ended ($2: built or failed).
mark() { echo "$2" >"$logs/$1.build"; }
# Waits for the build of preset $1 to end; fails unless it was built.
await_build() {
  until [[ -e "$logs/$1.build" ]]; do sleep 1; done
  [[ "$(cat "$logs/$1.build")" == built ]]
}
# Runs one preset's steps: the configure at once, the build after the build
# $2 (none for the first of a lane), the tests (after the gcc build where
# they run its tests). Each step's line in the log says when it ended.
preset() {
  local name=$1 after=$2 start=$SECONDS
  step() { echo "## $name: $1 took $((SECONDS - start)) s (ended at ${SECONDS} s)"; start=$SECONDS; }
  if ! cmake --preset "$name"; then
    mark "$name" failed
    return 1
  fi
  step configure
  if [[ -n "$after" ]]; then
    await_build "$after" || true
    start=$SECONDS
  fi
  if ! cmake --build --preset "$name"; then
    mark "$name" failed
    return 1
  fi
  mark "$name" built
  step build
  if [[ "$needs_gcc" == *" $name "* ]] && ! await_build gcc; then
    echo "the gcc build failed: its tests, which run on this build's programs, cannot run"
    return 1
  fi
  start=$SECONDS
  local status=0
  ctest --preset "$name" || status=$?
  step test
  return $status
}

echo "== layout of the C++ files (.clang-format) (at ${SECONDS} s)"
bash scripts/check_format.sh
declare -A names
for lane in "${lanes[@]}"; do
  after=
  for name in $lane; do
    preset "$name" "$after" >"$logs/$name.log" 2>&1 &
    names[$!]=$name
    after=$name
  done
done
echo "== every preset configured, built and tested side by side (at ${SECONDS} s)"
failed=()
while ((${#names[@]} > 0)); do
  status=0
  wait -n -p done_pid "${!names[@]}" || status=$?
  name=${names[$done_pid]}
  unset "names[$done_pid]"
  if ((status == 0)); then
    echo "== $name passed (at ${SECONDS} s)"
  else
    echo "== $name FAILED (at ${SECONDS} s)"
    failed+=("$name")
  fi
  quiet "$logs/$name.log"
done
echo "== the time of each step"
grep -h '^## ' "$logs"/*.log
if ((${#failed[@]} > 0)); then
  echo "== failed: ${failed[*]}"
  exit 1
fi
echo "== all passed (at ${SECONDS} s)"
