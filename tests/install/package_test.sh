#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD with CPack and checks with
# dpkg-deb that it holds exactly the expected files under /usr and declares
# the shared libraries' packages as Depends.
# Usage: package_test.sh BUILD BINDIR PROGRAMDIR MANDIR DOCDIR
set -euo pipefail
here=$(dirname "$0")
. "$here/expected_files.sh"
build=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb:
$(cat "$tmp/cpack.log")"
deb=${debs[0]}

# Regular files only ('-' in the mode), without the leading "./usr/".
packed=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
expected=$(expected_files "$@")
[ "$packed" = "$expected" ] || fail "the package holds other files than expected under /usr:
$(diff <(echo "$expected") <(echo "$packed"))"

[ "$(dpkg-deb -f "$deb" Package)" = cpu-bench-suite ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Recommends)" = "xvfb, xfonts-base" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names of "libc6 (>= 2.34), libx11-6", one a line.
names=$(echo "$depends" | tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g')
# The C and C++ run-time libraries of every program, Xlib for the windows, and
# XTest for the suite's clicks.
for package in libc6 libstdc++6 libgcc-s1 libx11-6 libxtst6; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
echo "$(basename "$deb"): $(echo "$packed" | wc -l) files; Depends: $depends"
