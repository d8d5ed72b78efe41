#!/usr/bin/env bash
# bench_verdicts.sh [--sessions N] [--repeat N] [--max-runs N] [--only NAME...]
# How often the suite's verdicts are right on this machine, and what each
# way of comparing costs in time:
#   A/A, earlier session: the GCC build against itself, a session compared
#     with the one before it (--compare FILE), N pairs of --repeat runs,
#     every session saved in a store of its own, so that from the second
#     pair on the interval is widened by the spread between the sessions
#     stored so far (the first pair, with one session stored, must clear
#     the margin);
#   A/A, interleaved: the GCC build against a copy of its own programs
#     folder in the same rounds (--against DIR), N sessions;
#   A/B: the clang-O3 build against the GCC build, interleaved, N sessions.
# The interleaved cases run as the suite advises for a decision: --repeat
# rounds, then --precision's comparing goal, more rounds of the programs
# still undecided, up to --max-runs (default 30) runs a side; so the A/A
# case also shows how often running until decided makes a false call.
# For the A/A cases it prints how many suite runs called any program faster
# or slower (each such call is false); for A/B how often each program was
# called faster or slower; each with the runs it took and the rules its
# intervals followed. The builds are made first (build/ and
# build-clang-O3/). A benchmark: it prints figures and judges nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sessions=10
repeat=10
max_runs=30
only=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --sessions) sessions=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --max-runs) max_runs=$2; shift 2 ;;
    --only)
      shift
      while [[ $# -gt 0 && $1 != --* ]]; do only+=("$1"); shift; done ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench_verdicts.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

cd "$here"
echo "building the GCC and clang-O3 builds ..." >&2
cmake --preset gcc >/dev/null
cmake --build --preset gcc -j3 --target suite bench_all_programs >/dev/null
cmake --preset clang-O3 >/dev/null
# suite_commit writes the description beside the programs.
cmake --build --preset clang-O3 -j3 --target bench_all_programs suite_commit >/dev/null

cpubench="$here/build/bin/cpubench"
gcc_bin="$here/build/bin"
clang_bin="$here/build-clang-O3/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same programs in another folder, with the same description: the
# interleaved A/A's other side.
cp -a "$gcc_bin" "$work/copy"

common=(--repeat "$repeat" --precision 2 --max-runs "$max_runs" --no-store)
[[ ${#only[@]} -gt 0 ]] && common+=(--only "${only[@]}")

# The programs called faster or slower in a results file, as "name verdict
# ratio" lines.
called() {
  python3 - "$1" <<'EOF'
import json, sys
try:
    with open(sys.argv[1]) as f:
        results = json.load(f)["results"]
except (OSError, ValueError):
    results = []  # the session failed before it wrote its file
for p in results:
    for c in p.get("compare", []):
        if c.get("verdict") in ("faster", "slower"):
            print(p["program"], c["verdict"], round(c.get("ratio") or 0, 3))
EOF
}

# Each program's verdicts over the sessions of one case, from the files
# given: "program  faster/slower in K of N, ratios ..., runs a side ...".
tally() {
  python3 - "$@" <<'EOF'
import json, sys
from collections import defaultdict
calls, ratios, seen = defaultdict(int), defaultdict(list), defaultdict(int)
runs = defaultdict(list)
for name in sys.argv[1:]:
    try:
        with open(name) as f:
            results = json.load(f)["results"]
    except (OSError, ValueError):
        print(f"  {name}: no results (the session failed)")
        continue
    for p in results:
        for c in p.get("compare", []):
            seen[p["program"]] += 1
            ratios[p["program"]].append(c.get("ratio") or 0)
            runs[p["program"]].append(len(p.get("times_ms", [])))
            if c.get("verdict") in ("faster", "slower"):
                calls[p["program"]] += 1
for program in sorted(seen):
    r = sorted(ratios[program])
    n = sorted(runs[program])
    print(f"  {program:24} called faster or slower in {calls[program]} of {seen[program]}, "
          f"ratio {r[0]:.3f} .. {r[-1]:.3f}, runs a side {n[0]} .. {n[-1]} (median {n[len(n) // 2]})")
EOF
}

# The rules that results files' intervals followed, counted over their
# comparisons: "interleaved 110", "widened by 3 sessions 11".
rules() {
  python3 - "$@" <<'EOF'
import json, sys
from collections import Counter
rules = Counter()
for name in sys.argv[1:]:
    try:
        with open(name) as f:
            results = json.load(f)["results"]
    except (OSError, ValueError):
        continue
    for p in results:
        for c in p.get("compare", []):
            rules[c.get("interval_rule", "not said")] += 1
print(", ".join(f"{rule} {n}" for rule, n in sorted(rules.items())))
EOF
}

# One case's summary line: suite runs with any call, and the time it took.
report() {
  local what=$1 started=$2
  shift 2
  local any=0 files=("$@")
  for file in "${files[@]}"; do
    [[ -n $(called "$file") ]] && any=$((any + 1))
  done
  printf '%s: %d of %d suite runs called some program faster or slower (%d s)\n' \
    "$what" "$any" "${#files[@]}" $(($(date +%s) - started))
  echo "  intervals: $(rules "${files[@]}")"
  tally "${files[@]}"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs, $sessions sessions of $repeat runs" \
  "(interleaved: then undecided programs up to $max_runs)"

started=$(date +%s)
files=()
stored=(--repeat "$repeat" --store "$work/sessions.sqlite")
[[ ${#only[@]} -gt 0 ]] && stored+=(--only "${only[@]}")
for ((i = 1; i <= sessions; ++i)); do
  "$cpubench" --programs "$gcc_bin" "${stored[@]}" --json "$work/earlier-$i.json" >/dev/null 2>&1 || true
  "$cpubench" --programs "$gcc_bin" "${stored[@]}" --compare "$work/earlier-$i.json" \
    --json "$work/later-$i.json" >/dev/null 2>&1 || true
  files+=("$work/later-$i.json")
done
report "A/A, earlier session" "$started" "${files[@]}"

# N sessions of the programs of $2 against those of $3 in the same rounds,
# reported as the case $1.
interleaved() {
  local what=$1 programs=$2 against=$3 started
  started=$(date +%s)
  local files=()
  for ((i = 1; i <= sessions; ++i)); do
    "$cpubench" --programs "$programs" --against "$against" "${common[@]}" \
      --json "$work/$i.json" >/dev/null 2>&1 || true
    files+=("$work/$i.json")
  done
  report "$what" "$started" "${files[@]}"
}
interleaved "A/A, interleaved" "$gcc_bin" "$work/copy"
interleaved "A/B, Clang -O3 against GCC, interleaved (ratio: Clang / GCC)" "$clang_bin" "$gcc_bin"

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
