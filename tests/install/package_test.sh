#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD with CPack and checks it as
# Debian does: exactly the expected files under /usr; the control fields and
# the shared libraries' packages as Depends; stripped binaries whose debug
# information the -dbgsym package holds by build id; the manual page and the
# changelog compressed as Debian wants; the copyright file in the
# machine-readable format; and lintian with no error or warning; with
# HARDENED=ON, also the hardening flags in the binaries.
# Usage: package_test.sh BUILD COMMAND MAINTAINER HARDENED BINDIR PROGRAMDIR MANDIR DOCDIR
set -euo pipefail
here=$(dirname "$0")
. "$here/expected_files.sh"
build=$1
command=$2
maintainer=$3
hardened=$4
shift 3
shift
docdir=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/*.deb)
ddebs=("$tmp"/*.ddeb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] && [ ${#ddebs[@]} -eq 1 ] && [ -f "${ddebs[0]}" ] ||
  fail "cpack made no single .deb and .ddeb:
$(ls "$tmp")
$(cat "$tmp/cpack.log")"
deb=${debs[0]}
ddeb=${ddebs[0]}
dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -x "$ddeb" "$tmp/debug"

# Regular files only ('-' in the mode), without the leading "./usr/".
packed=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
expected=$(expected_files "$command" "$@")
[ "$packed" = "$expected" ] || fail "the package holds other files than expected under /usr:
$(diff <(echo "$expected") <(echo "$packed"))"

# The control fields: field, expected value.
version=$(dpkg-deb -f "$deb" Version)
while IFS='|' read -r field value; do
  [ "$(dpkg-deb -f "$deb" "$field")" = "$value" ] || fail "$field: $(dpkg-deb -f "$deb" "$field"), not $value"
done <<EOF
Package|cpu-bench-suite
Architecture|$(dpkg --print-architecture)
Maintainer|$maintainer
Recommends|xvfb, xfonts-base
Section|utils
Priority|optional
EOF
[ "$(dpkg-deb -f "$ddeb" Package)" = cpu-bench-suite-dbgsym ] || fail "the .ddeb is $(dpkg-deb -f "$ddeb" Package)"
[ "$(dpkg-deb -f "$ddeb" Version)" = "$version" ] || fail "the .ddeb has version $(dpkg-deb -f "$ddeb" Version)"

# Depends names exactly the packages of the libraries that the binaries link:
# the C and C++ run-time libraries of every program, Xlib for the windows and
# XTest for the suite's clicks.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(echo "$depends" | tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | LC_ALL=C sort)
[ "$names" = "$(printf '%s\n' libc6 libgcc-s1 libpq5 libsqlite3-0 libstdc++6 libx11-6 libxtst6)" ] ||
  fail "Depends names other packages than libc6, libgcc-s1, libpq5, libsqlite3-0, libstdc++6, libx11-6, libxtst6: $depends"

# (grep -q reads its input from a finished command: with pipefail, a pipe
# into it would fail whenever grep stops reading early.)
# Each binary is stripped, and the .ddeb holds its debug information under
# its build id, where gdb looks for it.
binaries=0
while read -r file; do
  is_document "$file" && continue
  binaries=$((binaries + 1))
  path=$tmp/root/usr/$file
  ! grep -qE '\.(debug_info|symtab|comment)\b' <<<"$(readelf -S "$path")" || fail "$file is not stripped (debug information, symbols or .comment left)"
  id=$(readelf -n "$path" | awk '/Build ID:/ { print $3 }')
  [ -n "$id" ] || fail "$file has no build id"
  debug=$tmp/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -f "$debug" ] || fail "the .ddeb holds no debug file for $file (build id $id)"
  grep -q '\.debug_info\b' <<<"$(readelf -S "$debug" 2>/dev/null)" || fail "the debug file of $file holds no .debug_info"
done <<<"$packed"
[ "$binaries" -eq 12 ] || fail "$binaries binaries, not 12"

# gzip's header: byte 3 the flags (no file name), bytes 4 to 7 the time (none),
# byte 8 the compression (2: the best).
for file in "share/man/man1/$command.1.gz" "$docdir/changelog.Debian.gz" "$docdir/README.md.gz"; do
  gzip -t "$tmp/root/usr/$file" || fail "$file is no gzip file"
  header=$(od -An -tx1 -j3 -N6 "$tmp/root/usr/$file" | tr -d ' \n')
  [ "$header" = 000000000002 ] || fail "$file is not compressed with gzip -9n (header bytes 3 to 8: $header)"
done
newest=$(zcat "$tmp/root/usr/$docdir/changelog.Debian.gz" | sed -n 1p)
grep -qF "cpu-bench-suite ($version) " <<<"$newest" ||
  fail "the changelog's newest entry is not version $version:
$newest"

copyright=$tmp/root/usr/$docdir/copyright
sed -n 1p "$copyright" | grep -xF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' >/dev/null ||
  fail "the copyright file is not in the machine-readable format"
grep -qxF 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"

# lintian: errors and warnings (E:, W:) fail; the rest (I: information,
# P: pedantic, X: experimental) is printed. A failure without either is
# lintian's own.
status=0
lintian -I --pedantic --tag-display-limit 0 --fail-on error,warning "$deb" "$ddeb" >"$tmp/lintian" 2>&1 ||
  status=$?
if grep -qE '^(E|W): ' "$tmp/lintian"; then
  fail "lintian reports errors or warnings:
$(cat "$tmp/lintian")"
fi
[ "$status" -eq 0 ] || fail "lintian exited with $status:
$(cat "$tmp/lintian")"
# The hardened build: every binary is linked with relro and bindnow and is
# position-independent, and the fortified functions are in use (those of the
# console programs write only into buffers whose size the compiler does not
# know, so lintian finds nothing fortified in them and says so).
if [ "$hardened" = ON ]; then
  ! grep -E ' hardening-no-(relro|bindnow|pie) ' "$tmp/lintian" || fail "a binary lacks relro, bindnow or PIE"
  fortified=$(cd "$tmp/root/usr" && for file in $packed; do
    if ! is_document "$file" && grep -qE ' __[a-z]+_chk(@|$)' <<<"$(nm -D --undefined-only "$file")"; then
      echo "$file"
    fi
  done)
  [ -n "$fortified" ] || fail "no binary calls a fortified function: was _FORTIFY_SOURCE set?"
fi
echo "$(basename "$deb") and $(basename "$ddeb"): $(echo "$packed" | wc -l) files; Depends: $depends"
echo "lintian: $(grep -cE '^[A-Z]: ' "$tmp/lintian" || true) notes"
cat "$tmp/lintian"
