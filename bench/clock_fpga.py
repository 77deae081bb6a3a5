#!/usr/bin/env python3
"""--clock against nextpnr: for each divisor, width and clock, the register
stages shiftdiv chooses for an iCE40 HX8K (ct256), the fmax nextpnr-ice40
reaches with them, and the fewest stages that reach the clock in fact.

Usage: python3 bench/clock_fpga.py SHIFTDIV [--divisors 3,7,10,100,1000]
           [--bits 16,32] [--clocks 50,100,150,200] [--seeds 1]
           [--jobs 4] [--timeout SECONDS] [--extra K] [--markdown]
           [--raw FILE]

For each request, `shiftdiv --exact -b B D --fpga ice40 --clock C -f json`
gives N, the stages it chose (or refuses the clock: its message names the
fastest clock the model allows). Every design `--stages M` for M from 0 to
N + 1, and K (--extra, 4) more past that when none of them reaches C, is
synthesised (yosys synth_ice40) and placed and routed (nextpnr-ice40
--freq C, so that the placer aims at the clock asked for, as a user would)
between registers: x in and the outputs out, one clock, so fmax is that of
the arithmetic and its pipeline. fmax is the median over --seeds (a run
past --timeout, 300 s, counts as failed). The design of --clock is checked
to be that of --stages N, comments aside.

Reports, for each request the model accepts, N, nextpnr's fmax at N and
the fewest M whose fmax reaches C; then whether the goals hold: fmax at N
at or above C on at least 90 % of the accepted requests, and N never more
than one stage above that fewest M. --markdown adds the table as Markdown;
--raw writes every placement (design, M, C, seed, fmax, cells, the model's
stage delays) as JSON lines, for calibrating the model.

Installs nothing: needs yosys and nextpnr-ice40 (Debian's yosys,
nextpnr-ice40).
"""
import argparse
import concurrent.futures
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fpga  # noqa: E402  (its wrapper, tool runner and report patterns)

FASTEST = re.compile(r"reaches at most ([\d.]+) MHz")
STAGES = re.compile(r"stages of an estimated ([\d., and]+) ns|x to q and r, an estimated ([\d.]+) ns")


def arguments():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("shiftdiv")
    p.add_argument("--divisors", default="3,7,10,100,1000")
    p.add_argument("--bits", default="16,32")
    p.add_argument("--clocks", default="50,100,150,200", help="MHz")
    p.add_argument("--seeds", default="1", help="nextpnr seeds; fmax is their median")
    p.add_argument("--jobs", type=int, default=4, help="tool runs side by side")
    p.add_argument("--timeout", type=float, default=300,
                   help="seconds for one yosys or nextpnr run; past it the run fails")
    p.add_argument("--extra", type=int, default=4,
                   help="stages past N + 1 to try when none up to it reaches the clock")
    p.add_argument("--markdown", action="store_true")
    p.add_argument("--raw", help="write every placement to this file as JSON lines")
    return p.parse_args()


def run(exe, args):
    return subprocess.run([exe] + args, capture_output=True, text=True)


def body(verilog):
    """The design without its comments: what --clock and --stages share."""
    return [line for line in verilog.splitlines() if not line.lstrip().startswith("//")]


def model_stages(verilog):
    """The model's stage delays in ns, from the comment above the module."""
    m = STAGES.search(verilog)
    if not m:
        return []
    text = m.group(1) or m.group(2)
    return [float(v) for v in re.split(r",\s*|\s+and\s+", text) if v]


def synthesise(source, bits, stages, work, timeout):
    """The wrapped design's netlist, or None and why."""
    outputs = [(o, int(top) + 1) for top, o in fpga.OUTPUT.findall(source)]
    design = fpga.write(source + fpga.wrapper(fpga.MODULE.search(source).group(1), bits,
                                              outputs, stages > 0), work)
    netlist = os.path.join(work, "design.json")
    r = fpga.tool(["yosys", "-q", "-p", "read_verilog %s; synth_ice40 -top wrap -json %s"
                   % (design, netlist)], timeout)
    if r is None or r.returncode != 0:
        return None, "yosys: " + (r.stderr[-300:] if r else "no result in %.0f s" % timeout)
    return netlist, None


def place(netlist, mhz, seed, timeout):
    """(cells, fmax) of one nextpnr run, or None and why."""
    r = fpga.tool(["nextpnr-ice40", "--hx8k", "--package", "ct256", "--json", netlist,
                   "--pcf-allow-unconstrained", "--seed", str(seed), "--freq", str(mhz),
                   "--timing-allow-fail"], timeout)
    if r is None:
        return None, "nextpnr-ice40: no result in %.0f s" % timeout
    fmax, cells = fpga.FMAX.findall(r.stderr), fpga.CELLS.findall(r.stderr)
    if r.returncode != 0 or not fmax or not cells:
        return None, "nextpnr-ice40: " + r.stderr[-300:]
    return (int(cells[-1]), float(fmax[-1])), None


class Bench:
    def __init__(self, a, tmp):
        self.a, self.tmp = a, tmp
        self.seeds = [int(s) for s in a.seeds.split(",")]
        self.pool = concurrent.futures.ThreadPoolExecutor(a.jobs)
        self.sources, self.netlists, self.placed = {}, {}, {}
        self.runs = 0

    def source(self, bits, d, m):
        key = (bits, d, m)
        if key not in self.sources:
            self.sources[key] = run(self.a.shiftdiv, ["--exact", "-b", str(bits), str(d),
                                                      "--fpga", "ice40", "--stages", str(m),
                                                      "-f", "verilog"]).stdout
        return self.sources[key]

    def measure(self, wanted):
        """Places every (bits, d, m, mhz) of wanted not yet placed: the
        netlists first, then every seed of every clock."""
        designs = sorted({w[:3] for w in wanted} - set(self.netlists))
        jobs = {}
        for bits, d, m in designs:
            work = os.path.join(self.tmp, "%d_%d_%d" % (bits, d, m))
            jobs[(bits, d, m)] = self.pool.submit(synthesise, self.source(bits, d, m),
                                                  bits, m, work, self.a.timeout)
        for key, job in jobs.items():
            self.netlists[key] = job.result()
            if self.netlists[key][0] is None:
                print("%s: %s" % (key, self.netlists[key][1]), file=sys.stderr)
        jobs = {}
        for w in sorted(set(wanted) - set(self.placed)):
            netlist = self.netlists[w[:3]][0]
            if netlist is None:
                self.placed[w] = []
                continue
            for seed in self.seeds:
                jobs[w + (seed,)] = self.pool.submit(place, netlist, w[3], seed, self.a.timeout)
        results = {}
        for key, job in jobs.items():
            result, error = job.result()
            self.runs += 1
            if error:
                print("%s: %s" % (key, error), file=sys.stderr)
            results.setdefault(key[:4], []).append((key[4], result))
        for w, found in results.items():
            self.placed[w] = found

    def fmax(self, bits, d, m, mhz):
        """The median fmax over the seeds, None when every run failed."""
        found = [r[1] for _, r in self.placed.get((bits, d, m, mhz), []) if r]
        return statistics.median(found) if found else None


def main():
    a = arguments()
    fpga.require_tools()
    started = time.time()
    widths = [int(v) for v in a.bits.split(",")]
    divisors = [int(v) for v in a.divisors.split(",")]
    clocks = [float(v) if "." in v else int(v) for v in a.clocks.split(",")]
    requests = {}  # (bits, d, mhz) -> chosen N, architecture; or fastest MHz
    for bits in widths:
        for d in divisors:
            for mhz in clocks:
                base = ["--exact", "-b", str(bits), str(d), "--fpga", "ice40",
                        "--clock", str(mhz)]
                r = run(a.shiftdiv, base + ["-f", "json"])
                if r.returncode == 2 and FASTEST.search(r.stderr):
                    # The stages of the fastest clock the model allows, to
                    # place as well: does nextpnr miss the request there too?
                    fastest = FASTEST.search(r.stderr).group(1)
                    best = json.loads(run(a.shiftdiv, base[:-1] + [fastest, "-f", "json"]).stdout)
                    requests[(bits, d, mhz)] = {"fastest": float(fastest),
                                                "fastest_stages": best["stages"]}
                    continue
                if r.returncode != 0:
                    sys.exit("shiftdiv %s: %s" % (" ".join(base), r.stderr.strip()))
                made = json.loads(r.stdout)
                requests[(bits, d, mhz)] = {"stages": made["stages"],
                                            "stage_ns": made["stage_ns"],
                                            "arch": fpga.pick(made)}
    with tempfile.TemporaryDirectory(prefix="clock-") as tmp:
        bench = Bench(a, tmp)
        for (bits, d, mhz), req in requests.items():
            if "stages" in req:
                clocked = run(a.shiftdiv, ["--exact", "-b", str(bits), str(d), "--fpga", "ice40",
                                           "--clock", str(mhz), "-f", "verilog"]).stdout
                if body(clocked) != body(bench.source(bits, d, req["stages"])):
                    sys.exit("--clock %s and --stages %d differ for %d-bit /%d"
                             % (mhz, req["stages"], bits, d))
        # Every M up to N + 1, then K more where none has reached the clock.
        accepted = [(k, r) for k, r in requests.items() if "stages" in r]
        bench.measure([(b, d, m, c) for (b, d, c), r in accepted for m in range(r["stages"] + 2)] +
                      [(b, d, r["fastest_stages"], c) for (b, d, c), r in requests.items()
                       if "fastest" in r])

        def fewest(b, d, c, top):
            for m in range(top + 1):
                f = bench.fmax(b, d, m, c)
                if f is not None and f >= c:
                    return m
            return None
        tops = {k: r["stages"] + 1 for k, r in accepted}
        late = [k for k, _ in accepted if fewest(*k, tops[k]) is None]
        if late and a.extra > 0:
            bench.measure([k[:2] + (m, k[2]) for k in late
                           for m in range(tops[k] + 1, tops[k] + 1 + a.extra)])
            for k in late:
                tops[k] += a.extra
        rows, met, close, failed = [], 0, 0, 0
        for (bits, d, mhz), req in sorted(requests.items()):
            if "fastest" in req:
                f = bench.fmax(bits, d, req["fastest_stages"], mhz)
                rows.append([str(bits), str(d), str(mhz),
                             "refused: the model's fastest is %.1f MHz, at N = %d, "
                             "where nextpnr's fmax is %s" % (
                                 req["fastest"], req["fastest_stages"],
                                 "%.1f MHz" % f if f is not None else "nothing (failed)")])
                continue
            n = req["stages"]
            f = bench.fmax(bits, d, n, mhz)
            least = fewest(bits, d, mhz, tops[(bits, d, mhz)])
            cells = [r[0] for _, r in bench.placed.get((bits, d, n, mhz), []) if r]
            if f is None:
                failed += 1
            met += f is not None and f >= mhz
            ok = least is None or n <= least + 1
            close += ok
            rows.append([str(bits), str(d), str(mhz), req["arch"], str(n),
                         "%.1f" % max(req["stage_ns"]),
                         ("%.1f MHz" % f if f is not None else "failed") +
                         ("" if f is None or f >= mhz else ", short"),
                         (str(least) if least is not None
                          else "none up to %d" % tops[(bits, d, mhz)]) + ("" if ok else " (!)"),
                         "%g" % statistics.median(cells) if cells else ""])
        if a.raw:
            with open(a.raw, "w") as out:
                for (bits, d, m, mhz), found in sorted(bench.placed.items()):
                    for seed, result in found:
                        out.write(json.dumps({
                            "bits": bits, "d": d, "stages": m, "mhz": mhz, "seed": seed,
                            "cells": result[0] if result else None,
                            "fmax": result[1] if result else None,
                            "stage_ns": model_stages(bench.source(bits, d, m))}) + "\n")
    header = ["B", "d", "MHz", "architecture", "N", "model ns", "fmax at N", "fewest N",
              "cells at N"]
    fpga.listing(header, [r for r in rows if len(r) > 4])
    for r in rows:
        if len(r) == 4:
            print("%s-bit /%s at %s MHz %s" % tuple(r))
    total = len(accepted)
    summary = ("%d requests, %d accepted: fmax at N reaches the clock on %d (%.0f %%, goal 90 %%); "
               "N at most one above the fewest on %d of %d" %
               (len(requests), total, met, 100.0 * met / max(total, 1), close, total))
    print("\n" + summary)
    if a.markdown:
        print("\n| B | d | MHz | architecture | N | model, longest stage | nextpnr fmax at N "
              "| fewest N reaching it | cells at N |")
        print("|---:|---:|---:|---|---:|---:|---:|---:|---:|")
        for r in rows:
            if len(r) == 4:
                print("| %s | %s | %s | %s | | | | | |" % tuple(r))
            else:
                print("| %s | %s | %s | %s | %s | %s ns | %s | %s | %s |" % tuple(r))
    print("%d placements (%d nextpnr runs), %d failed requests, %.0f s"
          % (len(bench.placed), bench.runs, failed, time.time() - started), file=sys.stderr)
    goals = met >= 0.9 * total and close == total
    sys.exit(0 if goals else 1)


if __name__ == "__main__":
    main()
