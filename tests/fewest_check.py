#!/usr/bin/env python3
"""fewest_check.py SUPEROPT TABLE_CPP

Runs the enumeration of bench/superopt.cpp again over its shortest lengths
(up to 3 operations, seconds) for unsigned and signed 8-bit x and checks
the tool's table against it: a divisor reached there has that least in the
table, and one not reached a least above 3. Exits 1 on a difference.
"""
import re
import subprocess
import sys

MOST = 3


def main():
    exe, table_path = sys.argv[1], sys.argv[2]
    table = {}
    for m in re.finditer(r'\{(true|false), (\d+), (\d+), "', open(table_path).read()):
        table[(m.group(1) == "true", int(m.group(2)))] = int(m.group(3))
    if not table:
        print("no rows in " + table_path)
        return 1
    wrong = []
    for signed in (False, True):
        out = subprocess.run(
            [exe, "--most", str(MOST), "--threads", "2"] +
            (["--signed"] if signed else []),
            check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            _, _, d, least, ops, _ = line.split(",", 5)
            key = (signed, int(d))
            if int(least) == 0:
                if key in table:
                    wrong.append("%s: a quotient of 0 has a row" % (key,))
                continue
            if int(ops) > 0 and table.get(key) != int(ops):
                wrong.append("%s: %s operations here, least %s in the table"
                             % (key, ops, table.get(key)))
            if int(ops) == 0 and table.get(key, 0) <= MOST:
                wrong.append("%s: none of %d operations here, least %s in "
                             "the table" % (key, MOST, table.get(key)))
    for line in wrong:
        print("WRONG " + line)
    print("%d rows checked up to %d operations" % (len(table), MOST))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
