#!/usr/bin/env python3
"""shiftdiv's scaled products on small chips, against what users write.

For each chip, width B (16 and 32) and constant, builds shiftdiv's
`-m CONSTANT -b B --target CHIP -f c` and two functions a user would write instead: the
integer `(uint32_t)x * A / B` and the float `(uint32_t)((float)x * c)`, each
in a noinline function at -O2 and -Os, each taking x as the B-bit type; runs them on the simulators of
bench/chips.py, which check shiftdiv's y against the exact rounding (every x
up to 16 bits, else extremes and a pseudo-random sample; the compiler's two
are only timed: the integer one overflows at 32 bits, the float one rounds
at 24), and counts one call over 64 fixed inputs less an identity call.
Rows: "int" compares with the integer form, "float" with the float form;
ratio = theirs / shiftdiv's.

Usage:
  python3 bench/scaled_chips.py SHIFTDIV [--targets avr328,rv32i,m0]
      [--bits 16,32] [--jobs N] [--markdown]
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "chips"))
import guest    # noqa: E402
import job      # noqa: E402
import sizes    # noqa: E402
import targets  # noqa: E402

# (name, -m text, the constant, rounding shiftdiv uses by default)
CASES = [
    ("ADC", "3300/4096", Fraction(3300, 4096), "floor"),
    ("Fahrenheit", "9/5", Fraction(9, 5), "floor"),
    ("inch", "2.54", Fraction("2.54"), "faithful"),
    ("rotation", "0.70710678", Fraction("0.70710678"), "faithful"),
    ("percent", "29/100", Fraction(29, 100), "floor"),
]
OPTS = ["-O2", "-Os"]


def word(bits):
    # Wide enough for y as well as x: 9/5 of a 32-bit x has 33 bits.
    return "uint32_t" if bits <= 16 else "uint64_t"


class ScaledJob(job.Job):
    def __init__(self, chip, bits, case, opt, code, samples):
        self.case = case
        super().__init__(chip, bits, case[2].denominator, opt, code, samples)

    def label(self):
        return "%s B=%d %s %s" % (self.chip.name, self.bits, self.case[1], self.opt)

    def sources(self):
        _, text, c, rounding = self.case
        w, b, bits = word(self.bits), self.bits, self.bits
        name = self.code.split("static inline ")[1].split("(")[0].split()[-1]
        # The exact rounding in 64 bits (x A below 2^59 for these).
        low = "(%s)((uint64_t)x * %du / %du)" % (w, c.numerator, c.denominator)
        high = low if rounding == "floor" else \
            "(%s)(((uint64_t)x * %du + %du) / %du)" % (w, c.numerator, c.denominator - 1,
                                                      c.denominator)
        funcs = """#include "shiftdiv.h"
#define MEASURED __attribute__((noinline))
MEASURED {w} sd_div({w} x) {{ return ({w}){name}((uint{bits}_t)x); }}
MEASURED {w} sd_mod({w} x) {{ return ({w}){name}((uint{bits}_t)x); }}
MEASURED {w} cc_div({w} x) {{ return ({w})((uint32_t)(uint{bits}_t)x * {a}u / {d}u); }}
MEASURED {w} cc_mod({w} x) {{ return ({w})(uint32_t)((float)(uint{bits}_t)x * {f}f); }}
MEASURED {w} identity({w} x) {{ return x; }}
{w} ref_low({w} x) {{ return {low}; }}
{w} ref_high({w} x) {{ return {high}; }}
""".format(w=w, name=name, bits=bits, a=c.numerator, d=c.denominator,
           f=repr(float(c)), low=low, high=high)
        inputs = guest.inputs_h(b, self.d, self.samples).replace(
            "typedef %s word;" % guest.word_type(b), "typedef %s word;" % w)
        return {"shiftdiv.h": self.code, "funcs.c": funcs, "inputs.h": inputs}

    def defines(self):
        return ["REFERENCE"]

    def verdict(self):
        if self.errors and self.checked is None:
            return
        missed = self.missed_inputs()
        if missed:
            self.errors.append(missed)
        elif self.checked[1]:
            self.errors.append("%s: MISMATCH: %d wrong results" % (self.label(),
                                                                   self.checked[1]))
        for _, x, got, low in self.bad:
            self.errors.append("%s: MISMATCH at x = %d: shiftdiv %d, exact %d"
                               % (self.label(), x, got, low))

    def rows(self):
        for r in super().rows():
            r[2] = self.case[0]
            r[4] = "int" if r[4] == "div" else "float"
            yield r


def main():
    p = argparse.ArgumentParser()
    p.add_argument("shiftdiv")
    p.add_argument("--targets", default="avr328,rv32i,m0")
    p.add_argument("--bits", default="16,32")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    p.add_argument("--timeout", type=int, default=600)
    p.add_argument("--markdown", action="store_true")
    a = p.parse_args()
    started = time.time()
    chips = []
    for name in a.targets.split(","):
        chip = targets.BY_NAME[name]
        why = chip.missing(table=True)
        if why:
            print("skip %s: %s" % (name, why), file=sys.stderr)
        else:
            chips.append(chip)
    if not chips:
        sys.exit("no target has its tools")
    jobs = []
    for bits in map(int, a.bits.split(",")):
        for case in CASES:
            for chip in chips:
                if bits > max(chip.bits):
                    continue
                code = subprocess.run(
                    [a.shiftdiv, "-m", case[1], "-b", str(bits), "--target", chip.target,
                     "-f", "c"], check=True, capture_output=True, text=True).stdout
                for opt in OPTS:
                    jobs.append(ScaledJob(chip, bits, case, opt, code, chip.samples // 10))
    libgcc = {c.name: sizes.Libgcc(c, c.libgcc()) for c in chips}
    with tempfile.TemporaryDirectory(prefix="scaled-") as root:
        def run(i_job):
            i, j = i_job
            work = os.path.join(root, "%03d" % i)
            return j.run(work, False, a.timeout, libgcc.get(j.chip.name))
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            done = list(pool.map(run, enumerate(jobs)))
    failures = 0
    table = []
    for j in done:
        for e in j.errors:
            print(e, file=sys.stderr)
        failures += bool(j.errors)
        if not j.errors:
            table.extend(j.rows())
    header = ["target", "B", "case", "opt", "vs", "theirs", "shiftdiv", "ratio",
              "bytes theirs", "bytes sd", "shiftdiv code"]
    if a.markdown:
        print("| chip | B | opt | " + " | ".join(c[0] for c in CASES) + " |")
        print("|---|---:|---|" + "---:|" * len(CASES))
        keys = sorted({(r[0], int(r[1]), r[3]) for r in table})
        ratio = {(r[0], int(r[1]), r[3], r[2], r[4]): r[7] for r in table}
        for chip, bits, opt in keys:
            cells = [" / ".join(ratio.get((chip, bits, opt, c[0], v), "") for v in ("int", "float"))
                     for c in CASES]
            print("| %s | %d | %s | %s |" % (chip, bits, opt, " | ".join(cells)))
    else:
        widths = [max(len(str(r[i])) for r in [header] + table) for i in range(len(header))]
        for r in [header] + table:
            print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print("%d builds, %d failed, %.0f s" % (len(done), failures, time.time() - started),
          file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
