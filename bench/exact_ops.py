#!/usr/bin/env python3
"""Operation counts of the exact divisions, from measured runs.

Prints two Markdown tables: the 32-bit quotient's operations for the
divisors of the best-known hand-written routines beside their counts (with
the default search, which may prove a program by trying all 2^32 inputs),
and min / median / max / worst divisor of the operations over d = 2..1024 at
B = 8, 16 and 32 (at 32 bits with --quick). With --full, the 32-bit row is
also measured with the default search, which tries every input for many
divisors (seconds each: most of an hour over the whole table).
"""
import csv
import io
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
HAND_WRITTEN = {3: 17, 5: 17, 6: 16, 7: 16, 9: 15, 10: 17, 11: 20, 12: 17,
                13: 20, 100: 25, 1000: 23}


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DSHIFTDIV_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", "--target", "shiftdiv"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "shiftdiv")


def rows(exe, *args):
    start = time.monotonic()
    out = subprocess.run([exe, "--exact", "-f", "csv", *args], check=True,
                         capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out))), time.monotonic() - start


def main():
    exe = build()
    print("| d | hand-written | shiftdiv | proof | remainder ops |")
    print("|---|---|---|---|---|")
    for d, theirs in HAND_WRITTEN.items():
        (row,), seconds = rows(exe, "-b", "32", str(d))
        ours = int(row["ops"])
        mark = "" if ours <= theirs else " (higher)"
        print(f"| {d} | {theirs} | {ours}{mark} | {row['proof']} "
              f"({seconds:.1f} s) | {row['remainder_ops']} |")
    print()
    print("| B | min | median | max (worst d) | bound / exhaustive proofs | time |")
    print("|---|---|---|---|---|---|")
    widths = [(8, []), (16, []), (32, ["--quick"])]
    if "--full" in sys.argv[1:]:
        widths.append((32, []))
    for bits, extra in widths:
        table, seconds = rows(exe, "-b", str(bits), *extra, "2-1024")
        ops = [int(r["ops"]) for r in table]
        worst = max(table, key=lambda r: int(r["ops"]))
        bound = sum(r["proof"] == "bound" for r in table)
        label = f"{bits}{' (--quick)' if extra else ''}"
        print(f"| {label} | {min(ops)} | {statistics.median(ops):g} | "
              f"{max(ops)} (d = {worst['divisor']}) | {bound} / "
              f"{len(table) - bound} | {seconds:.1f} s |")


if __name__ == "__main__":
    sys.exit(main())
