#!/usr/bin/env python3
"""Benchmark of the command line.

(1) The whole table, `--format json -b 32 2-1024`, for each term count 2..8
and each of the dialogue's sweep precisions (0.01, 0.001, 1e-5, 0): CPU time
(median of runs), peak resident memory, write calls (strace; the goal is at
most bytes/4096 + 2), and user-space instructions per conversion (callgrind).
(2) The exact analysis against trying every x at B = 20 on a spread of
divisors: identical results, and the ratio of their times.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
RUNS = 5
GOALS = {"instructions_per_conversion": 1_000_000, "peak_kib": 4096}

REQUESTS = [["-n", str(n)] for n in range(2, 9)] + \
           [["-p", p] for p in ("0.01", "0.001", "1e-5", "0")]


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DSHIFTDIV_TESTS=OFF", "-DSHIFTDIV_BENCH=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target", "shiftdiv",
                    "shiftdiv_analysis_vs_brute"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "shiftdiv")


def command(exe, request):
    return [exe, "--format", "json", "-b", "32", *request, "2-1024"]


def cpu_seconds(cmd):
    with open(os.devnull, "wb") as sink:
        proc = subprocess.Popen(cmd, stdout=sink)
        _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cmd} failed")
    return usage.ru_utime + usage.ru_stime


def peak_kib(cmd, work):
    """Peak resident KiB, from GNU time: a child forked from this script
    would count the script's own pages until it execs."""
    if not os.path.exists("/usr/bin/time"):
        return None
    report = os.path.join(work, "time.txt")
    with open(os.devnull, "wb") as sink:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *cmd],
                       stdout=sink, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def write_calls(cmd, out_path):
    if not shutil.which("strace"):
        return None
    with open(out_path, "wb") as out:
        trace = subprocess.run(["strace", "-f", "-e", "trace=write,writev",
                                *cmd], stdout=out, stderr=subprocess.PIPE,
                               text=True)
    return sum(1 for line in trace.stderr.splitlines()
               if line.startswith(("write(1,", "writev(1,")))


def instructions(cmd):
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        with open(os.devnull, "wb") as sink:
            run = subprocess.run(["valgrind", "--tool=callgrind",
                                  f"--callgrind-out-file={out}", *cmd],
                                 stdout=sink, stderr=subprocess.PIPE, text=True)
        m = re.search(r"Collected : (\d+)", run.stderr)
        return int(m.group(1)) if m else None


def main():
    exe = build()
    print("| request | CPU s (median of %d) | peak KiB | bytes | writes (goal) "
          "| instructions per conversion |" % RUNS)
    print("|---|---|---|---|---|---|")
    worst_instr, worst_peak = 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        out_path = os.path.join(tmp, "out.json")
        for request in REQUESTS:
            cmd = command(exe, request)
            cpu = statistics.median(cpu_seconds(cmd) for _ in range(RUNS))
            peak = peak_kib(cmd, tmp)
            writes = write_calls(cmd, out_path)
            size = os.path.getsize(out_path)
            instr = instructions(cmd)
            per = instr / 1023 if instr else None
            worst_instr = max(worst_instr, per or 0)
            worst_peak = max(worst_peak, peak or 0)
            goal = size // 4096 + 2
            print(f"| {' '.join(request)} | {cpu:.3f} | {peak} | {size} | "
                  f"{writes} ({goal}) | "
                  f"{'n/a' if per is None else f'{per:,.0f}'} |")
            if writes is not None and writes > goal:
                print(f"  write calls {writes} over the goal {goal}")
    print(f"\nworst instructions per conversion {worst_instr:,.0f} "
          f"(goal {GOALS['instructions_per_conversion']:,}), "
          f"peak {worst_peak} KiB (goal {GOALS['peak_kib']})")
    print()
    subprocess.run([os.path.join(BUILD, "bench", "shiftdiv_analysis_vs_brute"),
                    "20"], check=True)


if __name__ == "__main__":
    main()
