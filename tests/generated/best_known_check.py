#!/usr/bin/env python3
"""best_known_check.py SHIFTDIV TABLE [--all] [--update]

Checks that no exact division the built shiftdiv prints is dearer than the
cheapest one known for it: TABLE (CSV: bits, signed, divisor, ops,
remainder_ops, on the generic target) holds, for each width, signedness and
divisor, the best program's operation counts that any build has printed. A
program is dearer when its quotient takes more operations, or as many and
its remainder more, which is the order the search itself minimises.

By default the rows of widths up to 16 are all run, and of wider ones a
spread (every divisor up to 16, every 32nd, the last four and all of
64 bits) that keeps the check to a few minutes on two cores; --all runs every
row, as bench/best_known.sh does (the 32-bit unsigned table alone takes
about 15 minutes of one core). Cheaper results are reported, and --update
writes them into TABLE, so that they become the floor.

Exits 1 when a divisor is dearer than the table, 0 otherwise.
"""
import collections
import csv
import io
import subprocess
import sys


def in_spread(bits, divisor):
    return bits <= 16 or bits == 64 or divisor <= 16 or divisor % 32 == 0 \
        or divisor >= 1021


def measured(exe, bits, signed, divisors):
    """{divisor: (ops, remainder_ops)} from one run of shiftdiv."""
    out = subprocess.run(
        [exe, "--exact", "-b", str(bits), *(["-s"] if signed else []),
         "-f", "csv", *(str(d) for d in divisors)],
        check=True, capture_output=True, text=True).stdout
    return {int(r["divisor"]): (int(r["ops"]), int(r["remainder_ops"]))
            for r in csv.DictReader(io.StringIO(out))}


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__.strip().split("\n")[0], file=sys.stderr)
        return 2
    exe, table_path = args[0], args[1]
    check_all, update = "--all" in args, "--update" in args
    with open(table_path) as f:
        rows = list(csv.DictReader(f))
    groups = collections.defaultdict(list)
    for row in rows:
        key = (int(row["bits"]), row["signed"] == "yes")
        if check_all or in_spread(key[0], int(row["divisor"])):
            groups[key].append(row)
    dearer, cheaper = [], 0
    for (bits, signed), group in sorted(groups.items()):
        found = measured(exe, bits, signed, [int(r["divisor"]) for r in group])
        for row in group:
            best = (int(row["ops"]), int(row["remainder_ops"]))
            now = found[int(row["divisor"])]
            name = "%d-bit %s d=%s" % (bits, "signed" if signed else
                                       "unsigned", row["divisor"])
            if now > best:
                dearer.append("%s: %d + %d operations, best known %d + %d"
                              % ((name,) + now + best))
            elif now < best:
                cheaper += 1
                print("cheaper: %s: %d + %d, was %d + %d" % ((name,) + now + best))
                row["ops"], row["remainder_ops"] = now
        print("%d-bit %s: %d divisors checked" %
              (bits, "signed" if signed else "unsigned", len(group)))
    for line in dearer:
        print("DEARER " + line)
    if cheaper and update:
        with open(table_path, "w", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=rows[0].keys(),
                                    lineterminator="\n")
            writer.writeheader()
            writer.writerows(rows)
        print("%d rows lowered in %s" % (cheaper, table_path))
    elif cheaper:
        print("%d divisors cheaper than the table: --update lowers it" % cheaper)
    return 1 if dearer else 0


if __name__ == "__main__":
    sys.exit(main())
