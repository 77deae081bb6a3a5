#!/usr/bin/env python3
"""Benchmark: shiftdiv against a floor program on scripted sweeps.

Builds a Release tree, then for each sweep (every divisor 2..1024 with every
count 2..8, and every divisor at a few precisions, each chained by "Y" in one
process) checks that both programs write the identical transcript and
reports, for both: CPU time (user + sys, median of alternating runs), peak
resident memory, writes to standard output and reads of standard input
(strace), and user-space
instructions (valgrind --tool=callgrind). Output goes to /dev/null, so the
kernel's share of each write is as small as it gets.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GOALS = {"cpu_ratio": 1.10, "instruction_ratio": 2.5, "peak_kib": 4096}


def sweep_by_count():
    answers = [f"2 1 {c} {d} Y" for d in range(2, 1025) for c in range(2, 9)]
    return answers


def sweep_by_precision():
    return [f"2 2 {p} {d} Y" for p in ("0.01", "0.001", "1e-5", "0")
            for d in range(2, 1025)]


def script(answers):
    answers = list(answers)
    answers[-1] = answers[-1][:-1] + "N"
    return ("\n".join(answers) + "\n").encode()


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir,
                    "-DCMAKE_BUILD_TYPE=Release", "-DSHIFTDIV_TESTS=OFF",
                    "-DSHIFTDIV_BENCH=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2),
                    "--target", "shiftdiv", "shiftdiv_floor"], check=True,
                   stdout=subprocess.DEVNULL)
    return (os.path.join(build_dir, "shiftdiv"),
            os.path.join(build_dir, "bench", "shiftdiv_floor"))


def run_once(exe, input_path):
    """CPU seconds (user + sys) of one run."""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        proc = subprocess.Popen([exe], stdin=stdin, stdout=stdout)
        _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{exe} failed")
    return usage.ru_utime + usage.ru_stime


def peak_memory(exe, input_path, work):
    """Peak resident KiB, from GNU time: a child forked from this script
    would count the script's own pages until it execs."""
    if not os.path.exists("/usr/bin/time"):
        return None
    report = os.path.join(work, "time.txt")
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, exe],
                       stdin=stdin, stdout=stdout, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def transcript(exe, input_path):
    with open(input_path, "rb") as stdin:
        return subprocess.run([exe], stdin=stdin, capture_output=True,
                              check=True).stdout


def syscalls(exe, input_path, work):
    """Writes to standard output and reads from standard input, traced."""
    if not shutil.which("strace"):
        return None
    trace = os.path.join(work, "strace.txt")
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        subprocess.run(["strace", "-f", "-e", "trace=read,write", "-o", trace,
                        exe], stdin=stdin, stdout=stdout, check=True)
    writes = reads = 0
    with open(trace) as f:
        for line in f:
            writes += " write(1," in line or line.startswith("write(1,")
            reads += " read(0," in line or line.startswith("read(0,")
    return writes, reads


def instructions(exe, input_path, work):
    """User-space instructions counted by callgrind."""
    if not shutil.which("valgrind"):
        return None
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        log = subprocess.run(
            ["valgrind", "--tool=callgrind",
             "--callgrind-out-file=" + os.path.join(work, "callgrind.out"),
             exe], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
            check=True, text=True).stderr
    return int(re.search(r"Collected : (\d+)", log).group(1))


def verdict(value, goal):
    return "meets" if value <= goal else "ABOVE GOAL"


def bench(name, answers, programs, runs, work):
    input_path = os.path.join(work, name + ".in")
    data = script(answers)
    with open(input_path, "wb") as f:
        f.write(data)
    shiftdiv, floor = programs
    out = transcript(shiftdiv, input_path)
    if out != transcript(floor, input_path):
        sys.exit(f"{name}: the floor's transcript differs from shiftdiv's")
    lines = out.count(b"\n")
    print(f"\n== {name}: {len(answers)} conversions, {len(data)} input bytes,"
          f" {lines} output lines")

    cpu = {shiftdiv: [], floor: []}
    for _ in range(runs):
        for exe in programs:
            cpu[exe].append(run_once(exe, input_path))
    ratio = statistics.median(s / f for s, f in zip(cpu[shiftdiv], cpu[floor]))
    print(f"CPU time (user+sys), median of {runs}: shiftdiv "
          f"{statistics.median(cpu[shiftdiv]):.3f} s, floor "
          f"{statistics.median(cpu[floor]):.3f} s")
    print(f"  median ratio {ratio:.3f} (goal <= {GOALS['cpu_ratio']}):"
          f" {verdict(ratio, GOALS['cpu_ratio'])}")
    def for_both(measure, what, tool):
        """The measure's figure for both programs, or None when the tool it
        needs is missing."""
        figures = [measure(exe, input_path, work) for exe in programs]
        if None in figures:
            print(f"{what}: {tool} not found, skipped")
            return None
        return figures

    peaks = for_both(peak_memory, "peak resident memory", "/usr/bin/time")
    if peaks:
        print(f"peak resident memory: shiftdiv {peaks[0]} KiB, floor "
              f"{peaks[1]} KiB (goal <= {GOALS['peak_kib']} KiB):"
              f" {verdict(peaks[0], GOALS['peak_kib'])}")

    calls = for_both(syscalls, "write/read calls", "strace")
    if calls:
        (s_writes, s_reads), (f_writes, f_reads) = calls
        same = "meets" if s_writes == f_writes else "ABOVE GOAL"
        print(f"write calls: shiftdiv {s_writes}, floor {f_writes} "
              f"(goal: equal): {same}")
        print(f"reads of standard input: shiftdiv {s_reads} "
              f"({len(data) / max(s_reads, 1):.0f} bytes per call), floor "
              f"{f_reads}")

    counted = for_both(instructions, "instructions", "valgrind")
    if counted:
        ir_ratio = counted[0] / counted[1]
        print(f"user-space instructions: shiftdiv {counted[0]}, floor "
              f"{counted[1]}, ratio {ir_ratio:.2f} (goal <= "
              f"{GOALS['instruction_ratio']}):"
              f" {verdict(ir_ratio, GOALS['instruction_ratio'])}")

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11,
                        help="alternating timed runs of each program")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    args = parser.parse_args()
    programs = build(args.build_dir)
    with tempfile.TemporaryDirectory() as work:
        bench("count sweep", sweep_by_count(), programs, args.runs, work)
        bench("precision sweep", sweep_by_precision(), programs, args.runs,
              work)


if __name__ == "__main__":
    main()
