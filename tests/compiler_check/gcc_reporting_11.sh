#!/bin/sh
# The system's g++ made to report itself as GCC 11: a compiler of a version
# whose output the project has not checked.
exec g++ -U__GNUC__ -D__GNUC__=11 "$@"
