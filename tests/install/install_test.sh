#!/usr/bin/env bash
# Installs the build tree BUILD into a temporary prefix with `cmake --install`,
# checks that it holds exactly the expected files and the build's description
# of its programs, moves the prefix elsewhere (the suite finds its programs
# relative to itself), and runs the command COMMAND from the PATH there.
# Usage: install_test.sh BUILD COMMAND BINDIR PROGRAMDIR MANDIR DOCDIR
set -euo pipefail
here=$(dirname "$0")
. "$here/expected_files.sh"
build=$1
command=$2
bindir=$3
programdir=$4
mandir=$5
docdir=$6
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
installed=$(cd "$tmp/prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
expected=$(expected_files "$@")
[ "$installed" = "$expected" ] || fail "the prefix holds other files than expected:
$(diff <(echo "$expected") <(echo "$installed"))"
while read -r file; do
  is_document "$file" || [ -x "$tmp/prefix/$file" ] || fail "$file is not executable"
done <<<"$installed"

# The programs' build description is the one the build wrote beside them.
cmp -s "$build/bin/build-info.txt" "$tmp/prefix/$programdir/build-info.txt" ||
  fail "the installed build description differs from the build's: $(cat "$tmp/prefix/$programdir/build-info.txt")"

mv "$tmp/prefix" "$tmp/moved"
status=0
(cd "$tmp" && PATH="$tmp/moved/$bindir:$PATH" XDG_DATA_HOME="$tmp/data" "$command" --only fib_console_stream \
  >"$tmp/out" 2>"$tmp/err") || status=$?
[ "$status" -eq 0 ] || fail "$command --only fib_console_stream exited with $status:
$(cat "$tmp/out" "$tmp/err")"
grep -q '^fib_console_stream  ' "$tmp/out" || fail "no row for fib_console_stream:
$(cat "$tmp/out")"
! grep -q -e 'FAILED' -e 'not found' "$tmp/out" || fail "the run failed:
$(cat "$tmp/out")"
# The run is saved in the user's data folder, and the suite says where.
grep -q "^$command: saved as @1 in $tmp/data/cpu-bench-suite/results.sqlite\$" "$tmp/err" || fail "the run was not saved:
$(cat "$tmp/err")"

# man finds the compressed page under the prefix's man folder and reads it.
shown=$(MANPATH="$tmp/moved/$mandir" man -w "$command") || fail "man -w $command finds no page"
[ "$shown" = "$tmp/moved/$mandir/man1/$command.1.gz" ] || fail "man -w $command shows $shown"
page=$(MANPATH="$tmp/moved/$mandir" MANWIDTH=80 man "$command" 2>&1) || fail "man $command: $page"
grep -qE "^ +$command - " <<<"$(grep -A1 '^NAME' <<<"$page")" || fail "man $command shows no NAME section for $command:
$page"
# groff finds nothing to warn of; the footer shows the version's date; FILES
# names the programs' folder by its absolute path and the README is pointed
# at; the text is left-adjusted (no wide gaps between the words of the
# description) and no path is broken by a blank.
warnings=$(MANPATH="$tmp/moved/$mandir" MANWIDTH=80 man --warnings "$command" 2>&1 >/dev/null) ||
  fail "man --warnings $command: $warnings"
[ -z "$warnings" ] || fail "man --warnings $command warns: $warnings"
grep -qE ' [0-9]{4}-[0-9]{2}-[0-9]{2} ' <<<"$(tail -n 1 <<<"$page")" || fail "the page's footer shows no date:
$(tail -n 1 <<<"$page")"
files=$(sed -n '/^FILES$/,/^[A-Z]/p' <<<"$page")
grep -qE "^ +/([^ ]+/)?$programdir\$" <<<"$files" || fail "FILES names no absolute folder of the programs:
$files"
! grep -qF '../' <<<"$files" || fail "FILES names a relative path:
$files"
grep -qE "/$docdir/README\.md\.gz" <<<"$page" || fail "the page does not point to $docdir/README.md.gz"
description=$(sed -n '/^DESCRIPTION$/,/^OPTIONS$/p' <<<"$page")
! grep -E '[^ ]  +[^ ]' <<<"$description" || fail "the description has wide gaps between words"
! grep -E '[^ ]/ +[a-z]' <<<"$page" || fail "a path in the page is broken by a blank"
echo "installed, moved and ran: $(grep '^fib_console_stream  ' "$tmp/out")"
