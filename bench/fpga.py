#!/usr/bin/env python3
"""The generated hardware placed and routed on an iCE40 HX8K (ct256) with
yosys synth_ice40 and nextpnr-ice40, beside yosys's own x / d and x % d.

Usage: python3 bench/fpga.py SHIFTDIV [--divisors 3,10,100,1000]
           [--bits 16,32] [--stages 0,1,2,...] [--markdown] [--jobs N]

Every design sits between registers (x in, the outputs out, one clock), so
fmax is that of the arithmetic and its pipeline. For each divisor and width:
the shift sum with 8 terms (q only), the exact q and r at each number of
stages from 0 up to the program's carry chains (or the --stages given),
and yosys's / and %. Prints logic cells (ICESTORM_LC) and the fmax that
nextpnr reports for the clock; --markdown then a summary per divisor and
width: no stages, the fewest stages that reach 100 MHz (or the fastest),
and yosys's. Installs nothing: needs yosys and
nextpnr-ice40 (Debian's yosys, nextpnr-ice40).
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FMAX = re.compile(r"Max frequency for clock '[^']*': ([\d.]+) MHz")
CELLS = re.compile(r"ICESTORM_LC:\s+(\d+)/")


def arguments():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("shiftdiv")
    p.add_argument("--divisors", default="3,10,100,1000")
    p.add_argument("--bits", default="16,32")
    p.add_argument("--stages", help="the stage counts to place; default all useful")
    p.add_argument("--markdown", action="store_true")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    return p.parse_args()


def shiftdiv(exe, args):
    return subprocess.run([exe] + args, capture_output=True, text=True,
                          check=True).stdout


def wrapper(module, bits, outputs, clocked):
    """x and the outputs registered around the design."""
    lines = ["module wrap (input wire clk, input wire [%d:0] xi," % (bits - 1)]
    lines.append(",\n".join("    output reg [%d:0] %so" % (bits - 1, o) for o in outputs) + ");")
    lines.append("    reg [%d:0] x;" % (bits - 1))
    lines += ["    wire [%d:0] %s;" % (bits - 1, o) for o in outputs]
    ports = ([".clk(clk)"] if clocked else []) + [".x(x)"] + \
        [".%s(%s)" % (o, o) for o in outputs]
    lines.append("    %s u (%s);" % (module, ", ".join(ports)))
    lines.append("    always @(posedge clk) begin")
    lines.append("        x <= xi;")
    lines += ["        %so <= %s;" % (o, o) for o in outputs]
    lines += ["    end", "endmodule", ""]
    return "\n".join(lines)


def yosys_own(d, bits):
    return ("module yosys_div (input wire [%d:0] x, output wire [%d:0] q, "
            "output wire [%d:0] r);\n    assign q = x / %d;\n    assign r = x %% %d;\n"
            "endmodule\n" % (bits - 1, bits - 1, bits - 1, d, d))


def place(job):
    """Synthesises and places one design; returns (cells, fmax) or an error."""
    label, source, work = job
    os.makedirs(work, exist_ok=True)
    design = os.path.join(work, "design.v")
    with open(design, "w") as f:
        f.write(source)
    netlist = os.path.join(work, "design.json")
    r = subprocess.run(["yosys", "-q", "-p", "read_verilog %s; synth_ice40 -top wrap "
                        "-json %s" % (design, netlist)], capture_output=True, text=True)
    if r.returncode != 0:
        return label, None, "yosys: " + r.stderr[-500:]
    r = subprocess.run(["nextpnr-ice40", "--hx8k", "--package", "ct256", "--json",
                        netlist, "--pcf-allow-unconstrained", "--seed", "1",
                        "--timing-allow-fail"],
                       capture_output=True, text=True)
    fmax = FMAX.findall(r.stderr)
    cells = CELLS.findall(r.stderr)
    if r.returncode != 0 or not fmax or not cells:
        return label, None, "nextpnr-ice40: " + r.stderr[-500:]
    return label, (int(cells[-1]), float(fmax[-1])), None


def summary(rows):
    """Per width and divisor: cells and fmax of the sum, of the exact q and
    r without stages and at the fewest stages reaching 100 MHz (else the
    fastest), and of yosys's / and %."""
    found = {}
    for (design, bits, d, stages), result in rows:
        found.setdefault((bits, d), {}).setdefault(design, {})[stages] = result
    lines = ["| B | d | sum, 8 terms | exact, no stages | exact, pipelined | "
             "yosys `/` and `%` |", "|---:|---:|---:|---:|---:|---:|"]
    cell = lambda r: "%d cells, %.1f MHz" % r
    for (bits, d), designs in sorted(found.items()):
        exact = designs.get("exact q and r", {})
        fast = [n for n in sorted(exact) if exact[n][1] >= 100]
        best = fast[0] if fast else max(exact, key=lambda n: exact[n][1])
        lines.append("| %d | %d | %s | %s | %s at N = %d | %s |" % (
            bits, d, cell(designs["sum, 8 terms"][0]), cell(exact[0]),
            cell(exact[best]), best, cell(designs["yosys / and %"][0])))
    return lines


def main():
    a = arguments()
    missing = [t for t in ("yosys", "nextpnr-ice40") if shutil.which(t) is None]
    if missing:
        sys.exit("missing: %s (Debian: yosys, nextpnr-ice40)" % ", ".join(missing))
    started = time.time()
    divisors = [int(v) for v in a.divisors.split(",")]
    widths = [int(v) for v in a.bits.split(",")]
    jobs, rows = [], []
    with tempfile.TemporaryDirectory(prefix="fpga-") as tmp:
        for bits in widths:
            for d in divisors:
                base = ["-b", str(bits), str(d)]
                name = "shiftdiv_approx_%d_%d" % (d, bits)
                jobs.append((("sum, 8 terms", bits, d, 0),
                             shiftdiv(a.shiftdiv, ["-n", "8", "-f", "verilog"] + base)
                             + wrapper(name, bits, ["q"], False), None))
                # Every addition, subtraction and comparison is a carry
                # chain, and a register may sit between any two.
                steps = json.loads(shiftdiv(a.shiftdiv, ["--exact", "-f", "json"] + base))["steps"]
                chains = sum(step.split(" = ", 1)[1].count(op)
                             for step in steps for op in (" + ", " - ", " > "))
                stages = ([int(v) for v in a.stages.split(",")] if a.stages
                          else range(0, chains + 1))
                for n in stages:
                    name = "shiftdiv_div_%d_%d" % (d, bits)
                    jobs.append((("exact q and r", bits, d, n),
                                 shiftdiv(a.shiftdiv, ["--exact", "-f", "verilog",
                                                       "--stages", str(n)] + base)
                                 + wrapper(name, bits, ["q", "r"], n > 0), None))
                jobs.append((("yosys / and %", bits, d, 0),
                             yosys_own(d, bits) + wrapper("yosys_div", bits, ["q", "r"], False),
                             None))
        jobs = [(label, source, os.path.join(tmp, "%03d" % i))
                for i, (label, source, _) in enumerate(jobs)]
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for label, result, error in pool.map(place, jobs):
                if error:
                    print("%s: %s" % (label, error), file=sys.stderr)
                    continue
                rows.append((label, result))
    header = ["design", "B", "d", "stages", "logic cells", "fmax MHz"]
    table = [[k[0], str(k[1]), str(k[2]), str(k[3]), str(c), "%.1f" % f]
             for k, (c, f) in rows]
    widths_ = [max(len(r[i]) for r in [header] + table) for i in range(len(header))]
    for r in [header] + table:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(r, widths_))))
    if a.markdown:
        print("\n".join([""] + summary(rows)))
    print("%d designs placed, %d failed, %.0f s" % (len(rows), len(jobs) - len(rows),
                                                   time.time() - started), file=sys.stderr)
    sys.exit(0 if len(rows) == len(jobs) else 1)


if __name__ == "__main__":
    main()
