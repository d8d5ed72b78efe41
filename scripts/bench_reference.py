#!/usr/bin/env python3
"""Times each of the eleven programs beside a reference kernel of its row.

bench_reference.py BUILD_DIR [--pairs N] [--only NAME...]

For each program, N alternating runs: the program through the suite
(`suite --only NAME --json`, which checks its report and measures the CPU time
the kernel counted for the run, user + system, from outside), then the
reference kernel of the same row (bench/reference_kernels, built with the same
compiler and flags, which checks its own results), then the same kernel with a
multiplication by 0.5 in place of the division by 2, and so on. The reference
runs are measured the same way, from outside (wait4). Printed per program: the
median time per pass (per call for the Fibonacci programs) of each, the spread
(half the distance between the first and third quartile, in percent of the
median), the ratio of the program's median to the reference's, and what the
division adds to a pass of the reference.

The CPU figure is used rather than the programs' own printed times: those
come in steps of 1 ms (console loops), of 1/100 s or 1/18.2 s (the seconds
timers) or of 1/256 s (the windowed programs, single-precision seconds since
midnight), while the kernel's count is in microseconds. It includes each
process's start-up: under 1 ms for the console programs and the kernels, a
few ms for the windowed programs (the X connection and the window), which
counts against them in the ratio.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

PROGRAMS = ["loop_console_plain", "loop_console_counted", "loop_console_whole_pass", "fib_console_stream",
            "fib_console_print", "MOLDRAK", "loop_dos_single", "loop_dos_clock", "Tarvik_1", "Tarvik_2", "Tarvik_3"]


def cpu_seconds_of(command):
    """Runs command with no input and no output; its user + system CPU seconds."""
    with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_out:
        process = subprocess.Popen(command, stdin=null_in, stdout=null_out)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench_reference: {' '.join(command)} failed (its results are wrong)")
    return usage.ru_utime + usage.ru_stime


def program_run(suite, name, folder):
    """(CPU seconds, units of work) of one run of the program through the suite."""
    path = os.path.join(folder, "run.json")
    subprocess.run([suite, "--only", name, "--json", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path, encoding="utf-8") as f:
        result = json.load(f)["results"][0]
    if not result["ok"]:
        sys.exit(f"bench_reference: {name} failed in the suite: {result['failure']}")
    return (result["user_ms"][0] + result["system_ms"][0]) / 1000, result["work"], result["work_unit"]


def spread(values):
    if len(values) < 4:
        return 0.0
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / 2 / statistics.median(values) * 100


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--pairs", type=int, default=11)
    parser.add_argument("--only", nargs="+", default=PROGRAMS)
    options = parser.parse_args()
    suite = os.path.join(options.build, "bin", "cpubench")
    kernels = os.path.join(options.build, "bench", "reference_kernels")
    multiply = os.path.join(options.build, "bench", "reference_kernels_multiply")
    with open(os.path.join(options.build, "CMakeCache.txt"), encoding="utf-8") as f:
        cache = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith(("#", "//")))
    compiler = cache.get("CMAKE_CXX_COMPILER:FILEPATH", "?")
    build_type = cache.get("CMAKE_BUILD_TYPE:STRING", "")
    flags = cache.get(f"CMAKE_CXX_FLAGS_{build_type.upper()}:STRING", "")
    lto = cache.get("CMAKE_INTERPROCEDURAL_OPTIMIZATION:BOOL", "OFF")
    print(f"{os.path.basename(compiler)} {flags}{' LTO' if lto in ('ON', 'TRUE', '1') else ''}, "
          f"{options.pairs} alternating runs each, CPU time (user + system) per pass or call")
    print()
    print("| program | unit | program ns | spread | reference ns | spread | ratio | division adds (ns) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    worst = 0.0
    with tempfile.TemporaryDirectory() as folder:
        for name in options.only:
            times, refs, muls = [], [], []
            work, unit = 1, "pass"
            for _ in range(options.pairs):
                seconds, work, unit = program_run(suite, name, folder)
                times.append(seconds)
                refs.append(cpu_seconds_of([kernels, name]))
                muls.append(cpu_seconds_of([multiply, name]))
            per = 1e9 / work
            t, r, m = (statistics.median(v) * per for v in (times, refs, muls))
            ratio = t / r
            worst = max(worst, ratio)
            division = "none" if name.startswith("fib_") else f"{r - m:+.2f}"  # the Fibonacci work has no division
            print(f"| {name} | {unit} | {t:.2f} | {spread(times):.1f}% | {r:.2f} | {spread(refs):.1f}% | "
                  f"{ratio:.3f} | {division} |", flush=True)
    print()
    print(f"highest ratio: {worst:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
