#!/usr/bin/env python3
"""Multiple constant multiplication: adders of shiftdiv's MCM search
(`shiftdiv -m C1,...,Cn --adders -f json`), of Hcub (bench/hcub, the
published heuristic as a baseline), of Hcub on shiftdiv's operations
(`bench/hcub --no-right-shifts`: no A-operation shifts right, as no step of
shiftdiv may) and of each constant made alone (the sum
of `shiftdiv -m C --adders -f json` over the distinct odd |C| of a set).

Usage: python3 bench/mcm.py [--shiftdiv PATH] [--hcub PATH] [--sets 30]
           [--seed 2027] [--sizes 2,5,10,20,50] [--bits 8,12,16] [--odd]
           [--no-filters] [--jobs 4] [--timeout 120]

Random groups: for each N in --sizes and B in --bits, --sets lists of N
constants drawn uniformly from 1 .. 2^B - 1 (the paper's uniformly random
constants; --odd draws odd ones only), from a fixed seed. Filter groups:
the quantised coefficient sets of bench/fir_coefficients.py, each passed as
its distinct nonzero |C| (a tap's sign and a repeated tap cost no adder of
the multiplier block). Targets are odd parts: an even constant is a shift.

Prints a Markdown table, a row per group: the mean count of distinct odd
targets above 1 (a lower bound: each needs an adder), mean adders of each
method, the mean wall time of one call per set (process start included,
several calls run at once under --jobs), and shiftdiv's wins, ties and
losses against Hcub and against Hcub without right shifts, over the sets
that every available method answered ("sets" says how many
when a call failed; the faults are listed at the end).
Every shiftdiv MCM answer with "steps" and "outputs" is evaluated at
x = 1, 3, -7, 12345 and must give c x for each constant; Hcub checks its
own graph. A shiftdiv without the list form of -m is reported ("shiftdiv
lacks -m LIST") and its column left empty; a missing shiftdiv leaves the
separate sums empty too.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fir_coefficients  # noqa: E402
from progress import Progress  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def arguments():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--shiftdiv", default=os.path.join(ROOT, "build", "shiftdiv"))
    p.add_argument("--hcub", default=os.path.join(ROOT, "build", "bench", "hcub"),
                   help="built by -DSHIFTDIV_BENCH=ON; compiled into a temporary folder if missing")
    p.add_argument("--sets", type=int, default=30)
    p.add_argument("--seed", type=int, default=2027)
    p.add_argument("--sizes", default="2,5,10,20,50")
    p.add_argument("--bits", default="8,12,16")
    p.add_argument("--odd", action="store_true", help="draw odd constants only")
    p.add_argument("--no-filters", action="store_true")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--timeout", type=float, default=120.0, help="seconds per call")
    return p.parse_args()


def odd_part(c):
    c = abs(c)
    while c and c % 2 == 0:
        c //= 2
    return c


def hcub_binary(path):
    """The given Hcub, or one compiled from bench/hcub.cpp (C++17, -O2)."""
    if os.path.exists(path):
        return path, None
    cxx = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")
    if not cxx:
        sys.exit("mcm.py: no %s and no C++ compiler to build bench/hcub.cpp" % path)
    tmp = tempfile.mkdtemp(prefix="mcm-hcub-")
    out = os.path.join(tmp, "hcub")
    subprocess.run([cxx, "-std=c++17", "-O2", "-o", out, os.path.join(HERE, "hcub.cpp")],
                   check=True)
    return out, tmp


def call(argv, timeout):
    """Runs one command; returns (parsed JSON of its last line or None,
    seconds of wall time, the first line of stderr on failure)."""
    t0 = time.perf_counter()
    try:
        r = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, timeout, "timed out after %g s" % timeout
    except OSError as e:
        return None, 0.0, str(e)
    secs = time.perf_counter() - t0
    lines = r.stdout.strip().splitlines()
    if r.returncode != 0 or not lines:
        return None, secs, (r.stderr.strip().splitlines() or ["status %d" % r.returncode])[0]
    try:
        return json.loads(lines[-1]), secs, ""
    except ValueError:
        return None, secs, "not JSON: " + lines[-1][:80]


SAFE = re.compile(r"^[\w\s()<>+\-*~&|^]*$")


def check_program(answer, constants):
    """Evaluates an MCM answer's steps at several x (exact integers) and
    compares its outputs with c x. Returns True, False, or None when the
    answer lacks steps or outputs in a form read here (a list of names or
    expressions, one per constant, or an object from constant to name)."""
    steps, outputs = answer.get("steps"), answer.get("outputs")
    if not isinstance(steps, list) or outputs is None:
        return None
    if isinstance(outputs, dict):
        try:
            pairs = [(int(k), v) for k, v in outputs.items()]
        except ValueError:
            return None
    elif isinstance(outputs, list) and len(outputs) == len(constants):
        pairs = list(zip(constants, outputs))
    else:
        return None
    for x in (1, 3, -7, 12345):
        env = {"x": x}
        for s in steps:
            if not isinstance(s, str) or "=" not in s:
                return None
            name, expr = (part.strip() for part in s.split("=", 1))
            expr = expr.rstrip(";")
            if not SAFE.match(expr) or not name.isidentifier():
                return None
            try:
                env[name] = eval(expr, {"__builtins__": {}}, env)
            except Exception:
                return None
        for c, out in pairs:
            if not isinstance(out, str) or not SAFE.match(out):
                return None
            try:
                if eval(out, {"__builtins__": {}}, env) != c * x:
                    return False
            except Exception:
                return None
    return True


def probe(shiftdiv, timeout):
    """What the shiftdiv binary offers: (has single -m --adders, has the
    list form, note for the report)."""
    if not os.path.exists(shiftdiv):
        return False, False, "shiftdiv lacks -m LIST (not found at %s)" % shiftdiv
    one, _, err1 = call([shiftdiv, "-m", "45", "--adders", "-f", "json"], timeout)
    many, _, err2 = call([shiftdiv, "-m", "3,45", "--adders", "-f", "json"], timeout)
    has_one = one is not None and "adders" in one
    has_many = many is not None and "adders" in many
    note = ""
    if not has_many:
        note = "shiftdiv lacks -m LIST (%s: %s)" % (shiftdiv, err2 or "no adders field")
    if not has_one:
        note += "; shiftdiv lacks -m C --adders (%s)" % (err1 or "no adders field")
    return has_one, has_many, note


def groups(args):
    """The benchmark's groups: (label, N, B, list of constant lists)."""
    rng = random.Random(args.seed)
    out = []
    for n in (int(v) for v in args.sizes.split(",")):
        for b in (int(v) for v in args.bits.split(",")):
            sets = []
            for _ in range(args.sets):
                if args.odd:
                    sets.append([2 * rng.randrange(0, 2 ** (b - 1)) + 1 for _ in range(n)])
                else:
                    sets.append([rng.randrange(1, 2 ** b) for _ in range(n)])
            out.append(("random", n, b, sets))
    if not args.no_filters:
        for name, bits, taps in fir_coefficients.filter_sets():
            distinct = sorted({abs(t) for t in taps if t != 0})
            out.append(("%s/%d taps %d" % (name, len(taps), bits), len(distinct), bits, [distinct]))
    return out


class Runner:
    """Runs the four methods on constant lists, caching single products."""

    def __init__(self, args, hcub, has_one, has_many):
        self.args, self.hcub = args, hcub
        self.has_one, self.has_many = has_one, has_many
        self.single = {}
        self.faults = []

    def scm(self, c):
        if c <= 1:
            return 0
        if c not in self.single:
            ans, _, err = call([self.args.shiftdiv, "-m", str(c), "--adders", "-f", "json"],
                               self.args.timeout)
            self.single[c] = ans["adders"] if ans and "adders" in ans else None
            if self.single[c] is None:
                self.faults.append("shiftdiv -m %d: %s" % (c, err))
        return self.single[c]

    def one_set(self, constants):
        """Returns a dict of adders and times for one list."""
        text = ",".join(map(str, constants))
        # Each distinct odd target above 1 needs an adder of its own.
        row = {"bound": len({odd_part(c) for c in constants} - {0, 1})}
        for key, flags in (("hcub", []), ("hcub_nr", ["--no-right-shifts"])):
            ans, secs, err = call([self.hcub] + flags + [text], self.args.timeout)
            if ans is None or not ans.get("verified"):
                self.faults.append("hcub %s%s: %s" % (" ".join(flags + [""]), text, err))
            else:
                row[key], row[key + "_s"] = ans["adders"], secs
                row[key + "_fallback"] = ans.get("fallback_steps", 0)
        if self.has_many:
            ans, secs, err = call([self.args.shiftdiv, "-m", text, "--adders", "-f", "json"],
                                  self.args.timeout)
            if ans is None or "adders" not in ans:
                self.faults.append("shiftdiv -m %s: %s" % (text, err))
            else:
                row["mcm"], row["mcm_s"] = ans["adders"], secs
                row["checked"] = check_program(ans, constants)
        if self.has_one:
            costs = [self.scm(c) for c in sorted({odd_part(c) for c in constants})]
            if None not in costs:
                row["sep"] = sum(costs)
        return row


def mean(values):
    return sum(values) / len(values) if values else None


def fmt(v, pattern="%.2f"):
    return "n/a" if v is None else pattern % v


def main():
    args = arguments()
    hcub, tmp = hcub_binary(args.hcub)
    has_one, has_many, note = probe(args.shiftdiv, args.timeout)
    runner = Runner(args, hcub, has_one, has_many)
    kind = "odd" if args.odd else "uniform in 1 .. 2^B - 1"
    print("# MCM adders: shiftdiv -m LIST --adders, Hcub, Hcub without right shifts, "
          "separate single products\n")
    print("Command: `python3 bench/mcm.py %s`  " % " ".join(sys.argv[1:]))
    print("Random constants: %s, seed %d, %d sets per group; filter sets: distinct nonzero |tap|." %
          (kind, args.seed, args.sets))
    if note:
        print("\n**%s**" % note)
    print()
    print("| group | N | B | sets | odd targets | shiftdiv MCM | Hcub | Hcub no >> | separate SCM "
          "| MCM ms/set | Hcub ms/set | Hcub no >> ms/set | MCM vs Hcub (W/T/L) "
          "| MCM vs Hcub no >> (W/T/L) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|")
    checked = unchecked = wrong = 0
    fallbacks = {"hcub": 0, "hcub_nr": 0}
    started = time.perf_counter()
    every_group = groups(args)
    progress = Progress(sum(len(sets) for *_, sets in every_group), "sets", "mcm")

    def one_set(constants):
        row = runner.one_set(constants)
        progress.advance()
        return row

    with progress, concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for label, n, b, sets in every_group:
            # Means over the sets that every available method answered, so
            # that the columns compare the same sets; "sets" says how many.
            wanted = ["hcub", "hcub_nr"] + (["mcm"] if has_many else []) + (["sep"] if has_one else [])
            rows = [r for r in pool.map(one_set, sets) if all(k in r for k in wanted)]
            pick = lambda k: [r[k] for r in rows if k in r]  # noqa: E731
            wtl = {"hcub": [0, 0, 0], "hcub_nr": [0, 0, 0]}
            for r in rows:
                for key, counts in wtl.items():
                    if "mcm" in r and key in r:
                        counts[0] += r["mcm"] < r[key]
                        counts[1] += r["mcm"] == r[key]
                        counts[2] += r["mcm"] > r[key]
                c = r.get("checked", "absent")
                if c is True:
                    checked += 1
                elif c is False:
                    wrong += 1
                elif c is None:
                    unchecked += 1
            ms = lambda k: None if not pick(k) else 1000 * mean(pick(k))  # noqa: E731
            for key in fallbacks:
                fallbacks[key] += sum(pick(key + "_fallback"))
            counted = "%d" % len(rows) if len(rows) == len(sets) else "%d of %d" % (len(rows),
                                                                                    len(sets))
            score = lambda k: "%d/%d/%d" % tuple(wtl[k]) if has_many else "n/a"  # noqa: E731
            progress.print("| %s | %d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                label, n, b, counted, fmt(mean(pick("bound"))), fmt(mean(pick("mcm"))),
                fmt(mean(pick("hcub"))), fmt(mean(pick("hcub_nr"))),
                fmt(mean(pick("sep"))), fmt(ms("mcm_s"), "%.1f"), fmt(ms("hcub_s"), "%.1f"),
                fmt(ms("hcub_nr_s"), "%.1f"), score("hcub"), score("hcub_nr")))
    print()
    if has_many:
        print("shiftdiv answers evaluated at x = 1, 3, -7, 12345: %d right, %d wrong, "
              "%d not in a form read here." % (checked, wrong, unchecked))
    print("Hcub rounds in which no successor lowered an estimate (its fallback): %d; "
          "without right shifts: %d." % (fallbacks["hcub"], fallbacks["hcub_nr"]))
    print("Total time %.1f s with --jobs %d." % (time.perf_counter() - started, args.jobs))
    for f in runner.faults[:20]:
        print("fault: " + f)
    if tmp:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if wrong or any(f.startswith("hcub") for f in runner.faults) else 0


if __name__ == "__main__":
    sys.exit(main())
