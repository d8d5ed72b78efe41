#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# they are missing. As root it uses apt-get; otherwise sudo when it may; else
# it names the packages to install and fails.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config   # the build
  googletest libgtest-dev libgmock-dev  # the tests
  libx11-dev libxtst-dev               # the windowed programs, and clicks in tests
  xvfb xfonts-base x11-utils           # a display for the window tests
  openbox                              # a reparenting window manager for the window tests
  valgrind gdb                         # call counts and call arguments of the workloads
  python3                              # reads the loops' object code back (scripts/check_loop_work.py)
  clang libclang-rt-dev                # the second compiler, fuzzing and the sanitizer runtime
  clang-format                         # the layout check of the C++ files
  g++-aarch64-linux-gnu qemu-user      # the cross build for aarch64, run under emulation
  git
  dpkg-dev file groff-base man-db      # the Debian package and its dependencies; the man page
  nlohmann-json3-dev                   # the suite's results file
  lintian                              # the package's check
  libsqlite3-dev                       # the suite's results store
  chromium libpng-dev                  # the report page's tests in a headless browser, and its screenshots
  libcli11-dev                         # the suite's command line
  zsh fish                             # the completion scripts' tests, as those shells read them
  postgresql libpq-dev slurm-wlm munge # the shared store and the cluster, for the tests
)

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
