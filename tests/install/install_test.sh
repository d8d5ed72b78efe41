#!/usr/bin/env bash
# Installs the build tree BUILD into a temporary prefix with `cmake --install`,
# checks that it holds exactly the expected files, moves the prefix elsewhere
# (the suite finds its programs relative to itself), and runs the command from the
# PATH there.
# Usage: install_test.sh BUILD BINDIR PROGRAMDIR MANDIR DOCDIR
set -euo pipefail
here=$(dirname "$0")
. "$here/expected_files.sh"
build=$1
bindir=$2
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
installed=$(cd "$tmp/prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
expected=$(expected_files "$@")
[ "$installed" = "$expected" ] || fail "the prefix holds other files than expected:
$(diff <(echo "$expected") <(echo "$installed"))"
while read -r file; do
  case $file in
    */man1/*|*/README.md) ;;
    *) [ -x "$tmp/prefix/$file" ] || fail "$file is not executable" ;;
  esac
done <<<"$installed"

mv "$tmp/prefix" "$tmp/moved"
status=0
(cd "$tmp" && PATH="$tmp/moved/$bindir:$PATH" "$BENCH_COMMAND_NAME" --only fib_console_stream >"$tmp/out" 2>"$tmp/err") || status=$?
[ "$status" -eq 0 ] || fail "$BENCH_COMMAND_NAME --only fib_console_stream exited with $status:
$(cat "$tmp/out" "$tmp/err")"
grep -q '^fib_console_stream  ' "$tmp/out" || fail "no row for fib_console_stream:
$(cat "$tmp/out")"
! grep -q -e 'FAILED' -e 'not found' "$tmp/out" || fail "the run failed:
$(cat "$tmp/out")"

# man finds the page under the prefix's man folder.
shown=$(MANPATH="$tmp/moved/$3" man -w "$BENCH_COMMAND_NAME") || fail "man -w $BENCH_COMMAND_NAME finds no page"
[ "$shown" = "$tmp/moved/$3/man1/$BENCH_COMMAND_NAME.1" ] || fail "man -w $BENCH_COMMAND_NAME shows $shown"
echo "installed, moved and ran: $(grep '^fib_console_stream  ' "$tmp/out")"
