# The files an installation holds, relative to its prefix, one a line in
# sorted order: the command (named by BENCH_COMMAND_NAME in the environment),
# the eleven programs, the man page and the README.
# Arguments: the bin, program, man and doc folders, relative to the prefix.
expected_files() {
  local bindir=$1 programdir=$2 mandir=$3 docdir=$4 program
  {
    echo "$bindir/$BENCH_COMMAND_NAME"
    for program in loop_console_plain loop_console_counted loop_console_whole_pass fib_console_stream \
      fib_console_print MOLDRAK loop_dos_single loop_dos_clock Tarvik_1 Tarvik_2 Tarvik_3; do
      echo "$programdir/$program"
    done
    echo "$mandir/man1/$BENCH_COMMAND_NAME.1"
    echo "$docdir/README.md"
  } | LC_ALL=C sort
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
