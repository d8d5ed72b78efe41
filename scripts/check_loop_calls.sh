#!/usr/bin/env bash
# check_loop_calls.sh OBJDUMP PROGRAM...
# Reads each program's disassembly and checks that its timed loop calls
# nothing but the pass subroutine, the pass function and the counting
# subroutine (and, on a path never taken, the run-time error of the checked
# build): no library call for the arithmetic, no other routine. The loop is
# the span of the backward branches around the call of the pass subroutine;
# the bodies of the pass subroutines are checked the same way. Works for the
# x86-64 (call, j*) and the aarch64 (bl, b*, cb*, tb*) instruction sets.
set -euo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
  if ! "$objdump" -d --no-show-raw-insn -C "$program" | awk -v program="$(basename "$program")" '
    function hex(s,   v, k) { v = 0; for (k = 1; k <= length(s); k++) v = v * 16 + index("0123456789abcdef", substr(s, k, 1)) - 1; return v }
    function is_pass(sym) { return sym ~ /workloads::(pass_subroutine|pass_function|count_subroutine)</ }
    function allowed(sym) { return is_pass(sym) || sym ~ /workloads::raise_run_time_error/ }
    function check(j, i) {
      if (M[j] ~ /^(bl|blr|call|callq)$/ && !allowed(S[j]) && !(j in reported)) {
        printf "%s: the loop in %s calls: %s\n", program, F[i], L[j]; bad = 1; reported[j] = 1
      }
    }
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
    /^ *[0-9a-f]+:\t/ {
      line = $0
      addr = line; sub(/:.*/, "", addr); gsub(/ /, "", addr)
      rest = line; sub(/^ *[0-9a-f]+:\t/, "", rest)
      mnem = rest; sub(/[ \t].*/, "", mnem)
      args = rest; sub(/^[^ \t]+[ \t]*/, "", args)
      target = ""; sym = ""
      if (match(args, /[0-9a-f]+ <[^>]*(<[^>]*>)*[^>]*>/)) {
        t = substr(args, RSTART, RLENGTH)
        target = t; sub(/ .*/, "", target)
        sym = t; sub(/^[0-9a-f]+ </, "", sym)
      }
      n++; at[hex(addr)] = n; F[n] = fn; A[n] = hex(addr); M[n] = mnem; T[n] = (target == "" ? -1 : hex(target)); S[n] = sym; L[n] = line
    }
    END {
      calls = 0
      for (i = 1; i <= n; i++) {
        if (M[i] !~ /^(bl|call|callq)$/ || !is_pass(S[i])) continue
        if (F[i] ~ /workloads::pass_subroutine</) continue  # checked as a body below
        # The loop: the shortest backward branch around the call (a call
        # before the loop, where the compiler peeled the first pass, has none).
        lo = -1; hi = -1
        for (j = 1; j <= n; j++) {
          if (F[j] != F[i] || T[j] < 0 || M[j] ~ /^(bl|call|callq)$/) continue
          if (A[j] > A[i] && T[j] <= A[i] && (lo < 0 || A[j] - T[j] < hi - lo)) { lo = T[j]; hi = A[j] }
        }
        if (lo < 0) continue
        # A loop around another call of a pass routine is an outer one, or
        # the call is a copy before the loop (the first pass peeled off).
        nested = 0
        for (j = 1; j <= n; j++) {
          if (j != i && F[j] == F[i] && M[j] ~ /^(bl|call|callq)$/ && is_pass(S[j]) && A[j] >= lo && A[j] <= hi) nested = 1
        }
        if (nested) continue
        calls++
        for (j = 1; j <= n; j++) {
          if (F[j] != F[i] || A[j] < lo || A[j] > hi) continue
          check(j, i)
          # A block placed out of the loop that a branch of the loop leads
          # to and that jumps back into the loop (not the code after it).
          if (T[j] >= 0 && (T[j] < lo || T[j] > hi) && M[j] !~ /^(bl|call|callq)$/ && (T[j] in at)) {
            for (k = at[T[j]]; k <= n && k < at[T[j]] + 64 && F[k] == F[i]; k++) {
              if (M[k] ~ /^(ret|retq)$/ || S[k] ~ /raise_run_time_error/) break
              if (M[k] ~ /^(jmp|jmpq|b)$/) {
                if (T[k] >= lo && T[k] <= hi) for (m = at[T[j]]; m <= k; m++) check(m, i)
                break
              }
            }
          }
        }
      }
      for (j = 1; j <= n; j++) {
        if (F[j] !~ /workloads::(pass_subroutine|pass_function|count_subroutine)</) continue
        if (M[j] ~ /^(bl|blr|call|callq)$/ && !allowed(S[j])) { printf "%s: %s calls: %s\n", program, F[j], L[j]; bad = 1 }
      }
      if (calls == 0) { printf "%s: no loop that calls a pass subroutine found\n", program; bad = 1 }
      if (!bad) printf "%s: the loop calls only the pass and counting subroutines (%d loops)\n", program, calls
      exit bad
    }'; then
    status=1
  fi
done
exit $status
