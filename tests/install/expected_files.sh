# The files an installation holds, relative to its prefix, one a line in
# sorted order: the suite's command, the eleven programs and their build
# description, the compressed manual page and README, the copyright file, the
# Debian changelog, lintian's overrides, the completion scripts of bash,
# zsh and fish, and the results file's JSON Schema of each version.
# Arguments: the command's name, then the bin, program, man and doc folders,
# relative to the prefix.
expected_files() {
  local command=$1 bindir=$2 programdir=$3 mandir=$4 docdir=$5 program version
  {
    echo "$bindir/$command"
    for program in loop_console_plain loop_console_counted loop_console_whole_pass fib_console_stream \
      fib_console_print MOLDRAK loop_dos_single loop_dos_clock Tarvik_1 Tarvik_2 Tarvik_3; do
      echo "$programdir/$program"
    done
    echo "$programdir/build-info.txt"
    echo "$mandir/man1/$command.1.gz"
    echo "$docdir/README.md.gz"
    echo "$docdir/copyright"
    echo "$docdir/changelog.Debian.gz"
    echo "share/lintian/overrides/cpu-bench-suite"
    echo "share/bash-completion/completions/$command"
    echo "share/zsh/vendor-completions/_$command"
    echo "share/fish/vendor_completions.d/$command.fish"
    for version in 1 2 3 4 5; do
      echo "share/$command/schema/results-v$version.schema.json"
    done
  } | LC_ALL=C sort
}

# The installed files that are not programs.
is_document() {
  case $1 in
    */man1/*|*/README.md.gz|*/copyright|*/changelog.Debian.gz|*/lintian/overrides/*|*/build-info.txt) return 0 ;;
    */bash-completion/completions/*|*/zsh/vendor-completions/*|*/fish/vendor_completions.d/*) return 0 ;;
    */schema/results-v*.schema.json) return 0 ;;
    *) return 1 ;;
  esac
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
