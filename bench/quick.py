#!/usr/bin/env python3
"""--quick against the default exact search, over a spread of divisions.

For each width, each signedness and each divisor below 2^B, runs
`shiftdiv --exact -f json [-s] -b B D` with and without --quick, in turn,
each pinned to the same cores (taskset -c CORES) and timed by GNU time, and
prints a Markdown table of the least wall and CPU seconds of --runs runs of
each and of the quotient's operations and the proof of each, then the
totals, where --quick took longer (wall, by more than 0.02 s and a tenth),
where it took more CPU time, and where it is dearer.

    python3 bench/quick.py [--runs 3] [--cores 2-14] [--exe PATH]
                           [--widths 8,16,24,32,64] [--signs u,s]
                           [--divisors 3,6,7,...|2-1024] [--rows all|differ]

Without --exe it builds the Release tree build-bench/. --divisors 2-1024
with --rows differ runs a whole table one divisor at a time and prints only
the rows where the two differ in operations or by more than the tolerance
in time.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import release_build

WIDTHS = [8, 16, 24, 32, 64]
DIVISORS = [3, 6, 7, 10, 26, 100, 172, 641, 1000, 65537,
            1000000, 1000000007, 2147483647, 4294967295]
# GNU time gives hundredths of a second: a run counts as slower than
# another when it takes longer by more than this and by more than a tenth.
TOLERANCE = 0.02




def run(exe, cores, args, work):
    """Wall and CPU seconds and the parsed JSON line of one run."""
    report = os.path.join(work, "time.txt")
    cmd = ["/usr/bin/time", "-f", "%e %U %S", "-o", report,
           "taskset", "-c", cores, exe, "--exact", "-f", "json", *args]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    with open(report) as f:
        wall, user, system = map(float, f.read().split()[-3:])
    return wall, user + system, json.loads(out.splitlines()[-1])


def slower(a, b):
    """Whether a time of a is slower than one of b."""
    return a > b + TOLERANCE and a > 1.1 * b


def parse_divisors(text):
    if "-" in text:
        first, last = map(int, text.split("-"))
        return list(range(first, last + 1))
    return [int(d) for d in text.split(",")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cores", default="2-14")
    parser.add_argument("--exe")
    parser.add_argument("--widths", default=",".join(map(str, WIDTHS)))
    parser.add_argument("--signs", default="u,s")
    parser.add_argument("--divisors", default=",".join(map(str, DIVISORS)))
    parser.add_argument("--rows", choices=["all", "differ"], default="all")
    options = parser.parse_args()
    exe = options.exe or release_build.shiftdiv()
    widths = [int(w) for w in options.widths.split(",")]
    signs = [s == "s" for s in options.signs.split(",")]
    divisors = parse_divisors(options.divisors)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for bits in widths:
            for signed in signs:
                for d in divisors:
                    if d >= 2 ** bits:
                        continue
                    args = (["-s"] if signed else []) + ["-b", str(bits), str(d)]
                    best = {False: [None, None, None], True: [None, None, None]}
                    for _ in range(options.runs):
                        for quick in (False, True):
                            wall, cpu, result = run(exe, options.cores,
                                                    args + (["--quick"] if quick else []), work)
                            b = best[quick]
                            b[0] = wall if b[0] is None else min(b[0], wall)
                            b[1] = cpu if b[1] is None else min(b[1], cpu)
                            b[2] = result
                    rows.append((bits, signed, d, best[False], best[True]))
                    print(f"{'-s ' if signed else ''}-b {bits} {d}: "
                          f"{best[False][0]:.2f} s {best[False][2]['ops']} ops, --quick "
                          f"{best[True][0]:.2f} s {best[True][2]['ops']} ops",
                          file=sys.stderr, flush=True)

    def differs(row):
        full, quick = row[3], row[4]
        return (quick[2]["ops"] != full[2]["ops"] or slower(quick[0], full[0]) or
                slower(full[0], quick[0]) or slower(quick[1], full[1]) or
                slower(full[1], quick[1]))

    print("| B | signed | d | default s | --quick s | default CPU s | --quick CPU s "
          "| default ops | --quick ops | default proof | --quick proof |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        bits, signed, d, full, quick = row
        if options.rows == "differ" and not differs(row):
            continue
        print(f"| {bits} | {'yes' if signed else 'no'} | {d} | {full[0]:.2f} | "
              f"{quick[0]:.2f} | {full[1]:.2f} | {quick[1]:.2f} | {full[2]['ops']} | "
              f"{quick[2]['ops']} | {full[2]['proof']} | {quick[2]['proof']} |")
    print(f"\n{len(rows)} divisions: default {sum(r[3][0] for r in rows):.2f} s "
          f"({sum(r[3][1] for r in rows):.2f} s of CPU) and "
          f"{sum(r[3][2]['ops'] for r in rows)} operations, --quick "
          f"{sum(r[4][0] for r in rows):.2f} s ({sum(r[4][1] for r in rows):.2f} s of CPU) "
          f"and {sum(r[4][2]['ops'] for r in rows)} operations.")

    def name(row):
        return f"{'-s ' if row[1] else ''}-b {row[0]} {row[2]}"

    late = [r for r in rows if slower(r[4][0], r[3][0])]
    if late:
        print("--quick took longer (wall) on " + ", ".join(
            f"{name(r)} ({r[4][0]:.2f} s against {r[3][0]:.2f} s)" for r in late) + ".")
    else:
        print(f"--quick took nowhere longer than the default (wall, by more than "
              f"{TOLERANCE} s and a tenth).")
    busy = [r for r in rows if slower(r[4][1], r[3][1])]
    if busy:
        print("--quick took more CPU time on " + ", ".join(
            f"{name(r)} ({r[4][1]:.2f} s against {r[3][1]:.2f} s)" for r in busy) + ".")
    dearer = [r for r in rows if r[4][2]["ops"] > r[3][2]["ops"]]
    if dearer:
        print(f"--quick is dearer on {len(dearer)}: " + ", ".join(
            f"{name(r)} ({r[4][2]['ops']} against {r[3][2]['ops']})" for r in dearer) + ".")
    else:
        print("--quick is nowhere dearer.")
    cheaper = [r for r in rows if r[4][2]["ops"] < r[3][2]["ops"]]
    if cheaper:
        print(f"--quick is cheaper on {len(cheaper)}: " +
              ", ".join(name(r) for r in cheaper) + ".")


if __name__ == "__main__":
    main()
