#!/usr/bin/env python3
"""shiftdiv's exact division on small chips, against the compiler's own.

For each chip, width B and divisor d, builds shiftdiv's quotient and
remainder (`--exact -b B -f c D`, with the chip's `--target` when the tool
takes one) and the compiler's x / d and x % d, each in a noinline function,
at -O2 and at -Os; runs them on a simulator, which checks that they agree
(every x up to 16 bits, else extremes and a pseudo-random sample) and counts
one call over 64 fixed inputs, less an identity call; then prints a table
with the code bytes of each side and a flag where shiftdiv's code multiplies.
Chips, how each is built and run, and how each count is taken:
bench/chips/targets.py.

Usage:
  python3 bench/chips.py SHIFTDIV [--targets avr328,avr162,rv32i,rv32e,m0]
      [--bits 8,16,32,64] [--divisors 3,5,7,10,60,100,1000] [--generic]
      [--csv] [--samples N] [--jobs N] [--timeout S] [--keep DIR]
  python3 bench/chips.py SHIFTDIV --check [...]   correctness only, -O2;
      exit 0 when all agree, 1 on a mismatch or failure, 77 when no chip
      asked for has its tools.
"""
import argparse
import concurrent.futures
import csv
import json
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left behind in bench/chips
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "chips"))
import guest    # noqa: E402
import job      # noqa: E402
import sizes    # noqa: E402
import targets  # noqa: E402

DIVISORS = [3, 5, 7, 10, 60, 100, 1000]
OPTS = ["-O2", "-Os"]


def int_list(text):
    return [int(v) for v in text.split(",") if v]


def arguments():
    p = argparse.ArgumentParser()
    p.add_argument("shiftdiv")
    p.add_argument("--targets", default=",".join(c.name for c in targets.CHIPS))
    p.add_argument("--bits", type=int_list,
                   help="widths (default 8,16,32 on AVR, 8,16,32,64 elsewhere)")
    p.add_argument("--divisors", type=int_list, default=DIVISORS)
    p.add_argument("--check", action="store_true",
                   help="only check correctness, at -O2")
    p.add_argument("--generic", action="store_true", help="never pass --target")
    p.add_argument("--csv", action="store_true")
    p.add_argument("--markdown", action="store_true",
                   help="after the table, the ratios by chip and width as Markdown")
    p.add_argument("--samples", type=int,
                   help="pseudo-random x checked above 16 bits (default "
                        "100000 on AVR, 1000000 elsewhere)")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    p.add_argument("--timeout", type=int, default=300,
                   help="wall-clock seconds for one simulator run")
    p.add_argument("--keep", help="build in DIR and keep it")
    a = p.parse_args()
    a.targets = a.targets.split(",")
    unknown = [t for t in a.targets if t not in targets.BY_NAME]
    if unknown:
        p.error("unknown target %s (known: %s)" % (", ".join(unknown),
                                                    ", ".join(targets.BY_NAME)))
    if a.bits and not all(1 <= b <= 64 for b in a.bits):
        p.error("--bits takes widths from 1 to 64")
    if not all(2 <= d <= 0xffffffff for d in a.divisors):
        p.error("--divisors takes divisors from 2 to 4294967295")
    return a


def shiftdiv(exe, target, bits, d):
    cmd = [exe, "--exact", "-b", str(bits), "-f", "c", str(d)]
    if target:
        cmd[1:1] = ["--target", target]
    return subprocess.run(cmd, capture_output=True, text=True)


def model_costs(exe, target, bits, d):
    """shiftdiv's own estimate for the code it wrote: {"div": cost of the
    quotient, "mod": that and the remainder's}, in the target's unit; None
    for the generic code, whose cost counts operations."""
    if not target:
        return None
    cmd = [exe, "--exact", "--target", target, "-b", str(bits), "-f", "json", str(d)]
    r = json.loads(subprocess.run(cmd, capture_output=True, text=True, check=True).stdout)
    return {"div": r["cost"], "mod": r["cost"] + r["remainder_cost"]}


def generated(exe, target, bits, d):
    r = shiftdiv(exe, target, bits, d)
    if r.returncode != 0 or "shiftdiv_div_%d_%d(" % (d, bits) not in r.stdout:
        sys.exit("%s%s --exact -b %d %d gave no shiftdiv_div_%d_%d: %s"
                 % (exe, " --target " + target if target else "", bits, d, d, bits,
                    r.stderr.strip()))
    return r.stdout


def target_flags(exe, chips, generic):
    """The --target name for each chip, or None where the tool rejects it
    (exit status 2) or --generic asks for none; says once what fell back."""
    flags, rejected = {}, []
    for chip in chips:
        name = None if generic else chip.target
        if name and name not in flags.values() and name not in rejected:
            r = shiftdiv(exe, name, 8, 3)
            if r.returncode == 2:
                rejected.append(name)
            elif r.returncode != 0:
                sys.exit("%s --target %s failed: %s" % (exe, name, r.stderr.strip()))
        flags[chip.name] = None if name in rejected else name
    if rejected:
        print("note: %s rejects --target (exit status 2) for %s; those chips get "
              "the generic code" % (exe, ", ".join(rejected)), file=sys.stderr)
    return flags


HEADER = ["target", "B", "d", "opt", "op", "compiler", "shiftdiv", "ratio",
          "bytes cc", "bytes sd", "model", "shiftdiv code"]
NOTE = HEADER.index("shiftdiv code")


def markdown(table, flags):
    """Compiler / shiftdiv for the quotient and the remainder, one row per
    chip, width and optimisation level, one column per divisor."""
    divisors = sorted({int(r[2]) for r in table})
    ratio = {(r[0], r[1], r[3], int(r[2]), r[4]): r[7] for r in table}
    keys = sorted({(r[0], int(r[1]), r[3]) for r in table},
                  key=lambda k: ([c.name for c in targets.CHIPS].index(k[0]), k[1], k[2]))
    lines = ["| chip | flag | B | opt | " + " | ".join("d = %d" % d for d in divisors) + " |",
             "|---|---|---:|---|" + "---:|" * len(divisors)]
    for chip, bits, opt in keys:
        cells = [" / ".join(ratio.get((chip, str(bits), opt, d, op), "") for op in ("div", "mod"))
                 for d in divisors]
        flag = "`--target %s`" % flags[chip] if flags[chip] else "none"
        lines.append("| %s | %s | %d | %s | %s |" % (chip, flag, bits, opt, " | ".join(cells)))
    return lines


def calibration(table):
    """How close --target's cost model comes to the measured figures: per
    chip, the mean and the largest of |model - measured| / measured over
    the -O2 rows."""
    errors = {}
    for r in table:
        # A result that is a constant or x itself takes a cycle or two,
        # which no estimate of an operation count is about.
        if r[3] == "-O2" and r[10] != "-" and float(r[6]) >= 4:
            errors.setdefault(r[0], []).append(abs(float(r[10]) - float(r[6])) / float(r[6]))
    return ["model against measured at -O2 on %s: mean error %.0f%%, largest %.0f%% "
            "(%d rows)" % (chip, 100 * sum(e) / len(e), 100 * max(e), len(e))
            for chip, e in errors.items()]


def print_table(table, csv_out):
    if csv_out:
        w = csv.writer(sys.stdout)
        w.writerow(HEADER)
        w.writerows(table)
        return
    print("compiler, shiftdiv: one call, mean over %d inputs less an identity call;\n"
          "  CPU cycles on avr328 and avr162 (simavr, Timer1), retired instructions\n"
          "  on rv32i, rv32e (qemu, instret) and m0 (qemu exec trace).\n"
          "ratio: compiler / shiftdiv. bytes: the function, plus the libgcc members\n"
          "  (.text) it reaches. shiftdiv code: the libgcc routines it calls, or\n"
          "  MULTIPLIES: the mul instructions or multiply routines in it.\n"
          "model: the cost --target estimates for shiftdiv's side."
          % guest.N_TIMING)
    widths = [max(len(r[i]) for r in [HEADER] + table) for i in range(len(HEADER))]
    for r in [HEADER] + table:
        cells = [c.ljust(w) if i in (0, 3, 4, NOTE) else c.rjust(w)
                 for i, (c, w) in enumerate(zip(r, widths))]
        print("  ".join(cells).rstrip())


def main():
    a = arguments()
    started = time.time()
    chips = []
    for name in a.targets:
        chip = targets.BY_NAME[name]
        why = chip.missing(table=not a.check)
        if why:
            print("skip %s: %s" % (name, why), file=sys.stderr)
        else:
            chips.append(chip)
    if not chips:
        print("no target has its tools", file=sys.stderr)
        sys.exit(77)
    flags = target_flags(a.shiftdiv, chips, a.generic)
    code, models, jobs = {}, {}, []
    for chip in chips:
        for bits in a.bits or chip.bits:
            for d in a.divisors:
                key = (flags[chip.name], bits, d)
                if key not in code:
                    code[key] = generated(a.shiftdiv, *key)
                    models[key] = None if a.check else model_costs(a.shiftdiv, *key)
                for opt in (["-O2"] if a.check else OPTS):
                    jobs.append(job.Job(chip, bits, d, opt, code[key],
                                        a.samples or chip.samples))
    libgcc = {} if a.check else {c.name: sizes.Libgcc(c, c.libgcc()) for c in chips}
    # The longest runs (the widest) first, so that they overlap.
    jobs.sort(key=lambda j: -j.bits)
    with tempfile.TemporaryDirectory(prefix="chips-") as tmp:
        root = a.keep or tmp

        def run(i_job):
            i, j = i_job
            work = os.path.join(root, "%03d-%s-%d-%d%s" % (i, j.chip.name, j.bits, j.d, j.opt))
            return j.run(work, a.check, a.timeout, libgcc.get(j.chip.name))

        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            done = list(pool.map(run, enumerate(jobs)))
    order = {c.name: i for i, c in enumerate(targets.CHIPS)}
    done.sort(key=lambda j: (order[j.chip.name], j.bits, j.d, OPTS.index(j.opt)))
    failures = 0
    for j in done:
        for e in j.errors:
            print(e, file=sys.stderr)
        failures += bool(j.errors)
    if not a.check:
        table = []
        for j in done:
            if j.errors:
                continue
            model = models[(flags[j.chip.name], j.bits, j.d)]
            for r in j.rows():
                r.insert(HEADER.index("model"), str(model[r[4]]) if model else "-")
                table.append(r)
        print_table(table, a.csv)
        if not a.csv:
            for line in calibration(table):
                print(line)
        if a.markdown:
            print("\n".join([""] + markdown(table, flags)))
        for r in table:
            if r[NOTE].startswith("MULTIPLIES"):
                print("warning: %s B=%s d=%s %s %s: shiftdiv's code multiplies: %s"
                      % (r[0], r[1], r[2], r[3], r[4], r[NOTE].split(": ", 1)[1]),
                      file=sys.stderr)
    print("%s: %d builds on %s, %d failed, %.0f s"
          % ("check" if a.check else "table", len(done), ",".join(c.name for c in chips),
             failures, time.time() - started), file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
