#!/usr/bin/env python3
"""Peak resident memory of the shift-sum table, `shiftdiv -b 32 2-1024`, in
every mode: each term count (-n 2..8), each precision of the dialogue's
sweeps (-p), and each format (-f), against the budget of 4 MiB.

Each request runs --runs times (default 9) under GNU time (`%M`, KiB) and
the least, median and largest peaks are printed as a Markdown table, with
`shiftdiv -V` (the process itself) first. The figure moves by some tens of
KiB from run to run: where the kernel maps the program's pages, and how it
counts them, varies.

Usage: python3 bench/sum_memory.py [--runs N] [--exe PATH]
(without --exe it builds the Release tree build-bench/).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

import release_build

GOAL_KIB = 4096
TABLE = ["-b", "32", "2-1024"]
REQUESTS = ([["-V"]] + [TABLE]
            + [["-n", str(n), *TABLE] for n in range(2, 9)]
            + [["-p", p, *TABLE] for p in ("0.01", "0.001", "1e-5", "0")]
            + [["-f", f, *TABLE] for f in ("json", "csv", "c", "verilog", "vhdl", "dot")]
            + [["-f", f, "-p", "0", *TABLE] for f in ("json", "c", "vhdl")])




def peak_kib(exe, request, report):
    with open(os.devnull, "wb") as sink:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, exe, *request],
                       stdout=sink, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--exe")
    options = parser.parse_args()
    exe = options.exe or release_build.shiftdiv()
    over = []
    print("| request | least KiB | median KiB | largest KiB |")
    print("|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "time.txt")
        for request in REQUESTS:
            peaks = sorted(peak_kib(exe, request, report) for _ in range(options.runs))
            name = " ".join(request)
            print(f"| `{name}` | {peaks[0]} | {statistics.median(peaks):.0f} | {peaks[-1]} |",
                  flush=True)
            if request != ["-V"] and peaks[-1] > GOAL_KIB:
                over.append(name)
    if over:
        print(f"\nOver {GOAL_KIB} KiB at least once: " + ", ".join(over) + ".")
        return 1
    print(f"\nEvery table request stays within {GOAL_KIB} KiB in every run.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
