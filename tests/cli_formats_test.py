#!/usr/bin/env python3
"""The built program's JSON and CSV, read back by Python's own parsers: every
line parses, the keys are the documented ones, and both formats carry the
same values. Also the command line's statuses as a real process sees them."""
import csv
import io
import json
import subprocess
import sys

exe = sys.argv[1]
failures = []


def run(*args, stdout=subprocess.PIPE):
    return subprocess.run([exe, *args], stdout=stdout, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, text=True)


def check(condition, what):
    if not condition:
        failures.append(what)


KEYS = ["divisor", "bits", "shifts", "factor", "factor_error", "error",
        "quotient_error"]
RANGE_KEYS = ["min", "min_at", "max", "max_at"]

for args in (["-n", "2"], ["-n", "8"], ["-p", "0.001", "-b", "16"],
             ["-p", "0", "-b", "1"]):
    js = run("-f", "json", *args, "2-1024")
    cs = run("-f", "csv", *args, "2-1024")
    check(js.returncode == 0 and js.stderr == "", f"json {args} status")
    check(cs.returncode == 0 and cs.stderr == "", f"csv {args} status")
    objects = [json.loads(line) for line in js.stdout.splitlines()]
    rows = list(csv.DictReader(io.StringIO(cs.stdout)))
    check(len(objects) == 1023 and len(rows) == 1023, f"{args} row count")
    for obj, row in zip(objects, rows):
        where = f"{args} d={obj.get('divisor')}"
        check(list(obj) == KEYS, f"{where} keys {list(obj)}")
        for name in ("error", "quotient_error"):
            check(list(obj[name]) == RANGE_KEYS, f"{where} {name} keys")
            for key in RANGE_KEYS:
                check(float(row[f"{name}_{key}"]) == obj[name][key],
                      f"{where} {name}_{key}")
        for key in ("divisor", "bits", "factor", "factor_error"):
            check(float(row[key]) == obj[key], f"{where} {key}")
        check([int(s) for s in row["shifts"].split()] == obj["shifts"],
              f"{where} shifts")
        q = obj["quotient_error"]
        check(all(isinstance(q[k], int) for k in RANGE_KEYS),
              f"{where} quotient_error holds integers")

documented = run("-n", "4", "-b", "32", "-f", "json", "10")
check(documented.stdout == '{"divisor":10,"bits":32,"shifts":[3,-5,7,-9],'
      '"factor":0.099609375,"factor_error":-0.000390625,"error":{"min":'
      '-1677722.7,"min_at":4294966887,"max":1.2,"max_at":408},'
      '"quotient_error":{"min":-1677722,"min_at":4294965350,"max":2,'
      '"max_at":408}}\n', "documented example")

usage = run("-n", "9", "10")
check(usage.returncode == 2 and usage.stdout == "" and
      usage.stderr.startswith("shiftdiv: --terms must be"), "usage error")

with open("/dev/full", "w") as full:
    failed = run("-f", "json", "2-1024", stdout=full)
check(failed.returncode == 1 and
      failed.stderr == "shiftdiv: cannot write to standard output\n",
      f"full output: status {failed.returncode}, {failed.stderr!r}")

for f in failures[:20]:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
