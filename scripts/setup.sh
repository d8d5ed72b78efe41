#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when they are missing:
#   setup.sh run    building the suite's command and the eleven programs, and
#                   running them (scripts/run.sh)
#   setup.sh test   that, and everything the tests need (scripts/test.sh)
# As root it uses apt-get; otherwise sudo when it may; else it names the
# packages to install and fails.
set -euo pipefail

# What building and running the suite needs.
run_packages=(
  g++ cmake ninja-build                # the build
  git                                  # the commit the suite records with its results
  libx11-dev libxtst-dev               # the windowed programs, and the suite's clicks on their Start buttons
  xvfb xfonts-base                     # the private display the windowed programs run on, and its fonts
  nlohmann-json3-dev                   # the suite's results file
  libsqlite3-dev                       # the suite's results store
  libcli11-dev                         # the suite's command line
  libpq-dev                            # the shared results store on a PostgreSQL server
)

# What the tests need besides, one package or a few per line, each with what
# it is for.
test_packages=(
  googletest libgtest-dev libgmock-dev  # the tests
  x11-utils                            # the window tests
  openbox                              # a reparenting window manager for the window tests
  valgrind gdb                         # call counts and call arguments of the workloads
  python3                              # reads the loops' object code back (scripts/check_loop_work.py)
  python3-jsonschema                   # checks the results files against their JSON Schema
  clang libclang-rt-dev                # the second compiler, fuzzing and the sanitizer runtime
  clang-format                         # the layout check of the C++ files
  g++-aarch64-linux-gnu qemu-user      # the cross build for aarch64, run under emulation
  dpkg-dev file groff-base man-db      # the Debian package and its dependencies; the man page
  lintian                              # the package's check
  chromium libpng-dev                  # the report page's tests in a headless browser, and its screenshots
  postgresql slurm-wlm munge           # the shared store's server and the cluster, for the tests
  zsh fish                             # the completion scripts' tests, as those shells read them
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: setup.sh run|test (the packages that running the suite, or also testing it, needs)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  apt_get=(sudo apt-get)
else
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
