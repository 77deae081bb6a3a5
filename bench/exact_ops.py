#!/usr/bin/env python3
"""Operation counts and times of the exact divisions, from measured runs.

Prints Markdown tables:
- the eleven divisors of the best-known hand-written routines: the quotient's
  operations at 32 and 64 bits, unsigned and signed, beside the hand-written
  counts and the previous release's 32-bit full search (bench/reference);
- min / median / max (worst d) of the operations over d = 2..1024 at
  B = 8, 16, 32 and 64, unsigned and signed, with the time of each table;
- large divisors at 64 bits, each searched and proven on one core
  (taskset -c 0), with its time;
- the 32-bit unsigned table against the previous release (REV, default
  813fe05, built from git into build-bench/baseline): its --quick table,
  run side by side for the time ratio, and its full search (the reference
  file, since that run takes most of an hour on 15 threads).

Usage: python3 bench/exact_ops.py [--baseline REV] [--skip-64]

With --baseline 3a36b91 (the last commit whose remainders use the signed
digits of d) the last table shows what the product search saves.
"""
import csv
import io
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
REFERENCE = os.path.join(ROOT, "bench", "reference", "exact_32_full_813fe05.csv")
HAND_WRITTEN = {3: 17, 5: 17, 6: 16, 7: 16, 9: 15, 10: 17, 11: 20, 12: 17,
                13: 20, 100: 25, 1000: 23}
# The same routines' signed versions, sign handling included.
HAND_WRITTEN_SIGNED = {3: 20, 5: 20, 6: 20, 7: 19, 9: 21, 10: 20, 11: 23,
                       12: 20, 13: 23, 100: 28, 1000: 30}
LARGE = [60, 3600, 86400, 1000000, 1000000000, 4294967295, 2147483647,
         2147483629, 2147483587]


def build(source, build_dir):
    subprocess.run(["cmake", "-S", source, "-B", build_dir,
                    "-DCMAKE_BUILD_TYPE=Release", "-DSHIFTDIV_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2), "--target", "shiftdiv"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "shiftdiv")


def baseline(rev):
    """The previous release's shiftdiv, built from git."""
    source = os.path.join(BUILD, "baseline-src")
    if os.path.isdir(source):
        shutil.rmtree(source)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", rev],
                             check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    # A build of another revision's tree in the same folder links stale
    # objects: start afresh.
    build_dir = os.path.join(BUILD, "baseline")
    if os.path.isdir(build_dir):
        shutil.rmtree(build_dir)
    return build(source, build_dir)


def rows(exe, *args, prefix=()):
    # Standard error is this script's: on a terminal, shiftdiv shows the
    # progress of a long table there itself.
    start = time.monotonic()
    out = subprocess.run([*prefix, exe, "--exact", "-f", "csv", *args],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return list(csv.DictReader(io.StringIO(out))), time.monotonic() - start


def ops_of(table, column="ops"):
    return {int(r["divisor"]): int(r[column]) for r in table}


def main():
    args = sys.argv[1:]
    rev = args[args.index("--baseline") + 1] if "--baseline" in args else "813fe05"
    exe = build(ROOT, BUILD)
    full = {}
    if os.path.exists(REFERENCE):
        with open(REFERENCE) as f:
            full = ops_of(csv.DictReader(f))

    print("| d | hand-written | previous full search | 32-bit | 64-bit "
          "| hand-written signed | 32-bit signed | 64-bit signed |")
    print("|---|---|---|---|---|---|---|---|")
    divisors = [str(d) for d in HAND_WRITTEN]
    found = {}
    for bits in (32, 64):
        for signed in (False, True):
            table, _ = rows(exe, "-b", str(bits), *(["-s"] if signed else []),
                            *divisors)
            found[bits, signed] = ops_of(table)
    for d in HAND_WRITTEN:
        def mark(ours, limit):
            return f"{ours}" if ours <= limit else f"{ours} (over {limit})"
        u32, u64 = found[32, False][d], found[64, False][d]
        s32, s64 = found[32, True][d], found[64, True][d]
        print(f"| {d} | {HAND_WRITTEN[d]} | {full.get(d, '-')} | "
              f"{mark(u32, HAND_WRITTEN[d])} | {mark(u64, u32 + 3)} | "
              f"{HAND_WRITTEN_SIGNED[d]} | {mark(s32, HAND_WRITTEN_SIGNED[d])} | "
              f"{mark(s64, s32 + 3)} |")
    print()

    print("| B | signed | min | median | max (worst d) | time |")
    print("|---|---|---|---|---|---|")
    widths = (8, 16, 32) if "--skip-64" in args else (8, 16, 32, 64)
    tables = {}
    for bits in widths:
        for signed in (False, True):
            table, seconds = rows(exe, "-b", str(bits),
                                  *(["-s"] if signed else []), "2-1024")
            tables[bits, signed] = table
            ops = [int(r["ops"]) for r in table]
            worst = max(table, key=lambda r: int(r["ops"]))
            print(f"| {bits} | {'yes' if signed else 'no'} | {min(ops)} | "
                  f"{statistics.median(ops):g} | {max(ops)} "
                  f"(d = {worst['divisor']}) | {seconds:.1f} s |")
    print()

    taskset = ["taskset", "-c", "0"] if shutil.which("taskset") else []
    print("| d | 64-bit ops | time on one core | 64-bit signed ops | time |")
    print("|---|---|---|---|---|")
    for d in LARGE:
        cells = []
        for signed in (False, True):
            (row,), seconds = rows(exe, "-b", "64", *(["-s"] if signed else []),
                                   str(d), prefix=taskset)
            cells += [row["ops"], f"{seconds:.2f} s"]
        print(f"| {d} | " + " | ".join(cells) + " |")
    print()

    old = baseline(rev)
    old_table, old_seconds = rows(old, "-b", "32", "--quick", "2-1024")
    new_table, new_seconds = rows(exe, "-b", "32", "2-1024")
    quick, new = ops_of(old_table), ops_of(new_table)
    print("| 32-bit unsigned table, d = 2..1024 | total ops | time |")
    print("|---|---|---|")
    print(f"| previous release {rev}, --quick | {sum(quick.values())} | "
          f"{old_seconds:.1f} s |")
    print(f"| this build | {sum(new.values())} | {new_seconds:.1f} s "
          f"({new_seconds / old_seconds:.0f} times) |")
    worse = [d for d in quick if new[d] > quick[d]]
    print(f"\nAgainst --quick: {sum(new[d] < quick[d] for d in quick)} divisors "
          f"cheaper, {len(worse)} dearer {worse[:10]}.")
    old_r, new_r = (ops_of(t, "remainder_ops") for t in (old_table, new_table))
    dearer_r = [d for d in old_r if new_r[d] > old_r[d]]
    print(f"Remainders: {sum(old_r.values())} operations in all there, "
          f"{sum(new_r.values())} here; {sum(new_r[d] < old_r[d] for d in old_r)} "
          f"divisors cheaper, {len(dearer_r)} dearer {dearer_r[:10]}.")
    if full:
        common = [d for d in full if d in new]
        dearer = [d for d in common if new[d] > full[d]]
        print(f"Against the full search (d = {min(common)}..{max(common)}, "
              f"{len(common)} divisors): total {sum(full[d] for d in common)} "
              f"there, {sum(new[d] for d in common)} here; "
              f"{sum(new[d] < full[d] for d in common)} cheaper, {len(dearer)} "
              f"dearer by {sum(new[d] - full[d] for d in dearer)} operations "
              f"(worst {max((new[d] - full[d] for d in dearer), default=0)}).")


if __name__ == "__main__":
    sys.exit(main())
