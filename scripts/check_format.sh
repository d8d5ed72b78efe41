#!/usr/bin/env bash
# Checks that every C++ file git tracks is laid out as .clang-format says.
# Prints the files that differ and fails when there is one; reformat them
# with `clang-format -i FILE` (or `git clang-format` for the lines changed).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cpp.in')
# The files are checked in batches on every processor; each batch names its
# files that differ.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" sh -c \
  'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | LC_ALL=C sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: these files are not laid out as .clang-format says:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "check_format: reformat them with: clang-format -i FILE..." >&2
  exit 1
fi
echo "check_format: ${#files[@]} files laid out as .clang-format says"
