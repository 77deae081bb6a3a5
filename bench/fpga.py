#!/usr/bin/env python3
"""The generated hardware placed and routed on an iCE40 HX8K (ct256) with
yosys synth_ice40 and nextpnr-ice40, beside yosys's own x / d and x % d,
and the designs made for a fabric (--fpga) on iCE40 and in 7-series LUTs.

Usage: python3 bench/fpga.py SHIFTDIV [--divisors 3,10,100,1000]
           [--bits 16,32] [--stages 0,1,2,...] [--markdown] [--jobs N]
           [--fpga-only] [--timeout SECONDS]

Every design sits between registers (x in, the outputs out, one clock), so
fmax is that of the arithmetic and its pipeline. For each divisor and width:
the shift sum with 8 terms (q only), the exact q and r at each number of
stages from 0 up to the program's carry chains (or the --stages given),
and yosys's / and %. Prints logic cells (ICESTORM_LC) and the fmax that
nextpnr reports for the clock (a design whose yosys or nextpnr run passes
--timeout, 300 s, counts as failed); --markdown then a summary per divisor
and width: no stages, the fewest stages that reach 100 MHz (or the
fastest), and yosys's.

Then, without stages, the designs of `--fpga ice40` and `--fpga xilinx7`
with `--arch shift-add`, `--arch table` and the default (auto), each with
what the tool chose and its own estimate of cells and delay. The iCE40
ones are placed as above; the 7-series ones are only synthesised (yosys
synth_xilinx -flatten, no place and route), giving LUT1..LUT6 summed,
CARRY4 and MUXF7 + MUXF8. With --fpga the r port has only the bits of
d - 1, and the wrapper registers it at that width. --markdown adds a
table of these per divisor and width; --fpga-only measures only these.

ECP5 is not covered: Debian bookworm packages nextpnr for iCE40 and generic
only (no nextpnr-ecp5) and has no prjtrellis chip database.

Installs nothing: needs yosys and nextpnr-ice40 (Debian's yosys,
nextpnr-ice40).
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

from progress import Progress

FMAX = re.compile(r"Max frequency for clock '[^']*': ([\d.]+) MHz")
CELLS = re.compile(r"ICESTORM_LC:\s+(\d+)/")
XILINX = re.compile(r"^\s+(LUT[1-6]|CARRY4|MUXF[78])\s+(\d+)$", re.M)
MODULE = re.compile(r"^module (\w+) \(", re.M)
OUTPUT = re.compile(r"output\s+wire\s+(?:signed\s+)?\[(\d+):0\]\s+(\w+)")
FABRICS = ("ice40", "xilinx7")
ARCHITECTURES = ("shift-add", "table", "auto")


def arguments():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("shiftdiv")
    p.add_argument("--divisors", default="3,10,100,1000")
    p.add_argument("--bits", default="16,32")
    p.add_argument("--stages", help="the stage counts to place; default all useful")
    p.add_argument("--markdown", action="store_true")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    p.add_argument("--timeout", type=float, default=300,
                   help="seconds for one yosys or nextpnr run; past it the design fails")
    p.add_argument("--fpga-only", action="store_true",
                   help="only the designs of --fpga, without stages")
    return p.parse_args()


def shiftdiv(exe, args):
    return subprocess.run([exe] + args, capture_output=True, text=True,
                          check=True).stdout


def wrapper(module, bits, outputs, clocked):
    """x and the outputs registered around the design; outputs are
    (name, bits) pairs."""
    lines = ["module wrap (input wire clk, input wire [%d:0] xi," % (bits - 1)]
    lines.append(",\n".join("    output reg [%d:0] %so" % (w - 1, o) for o, w in outputs) + ");")
    lines.append("    reg [%d:0] x;" % (bits - 1))
    lines += ["    wire [%d:0] %s;" % (w - 1, o) for o, w in outputs]
    ports = ([".clk(clk)"] if clocked else []) + [".x(x)"] + \
        [".%s(%s)" % (o, o) for o, _ in outputs]
    lines.append("    %s u (%s);" % (module, ", ".join(ports)))
    lines.append("    always @(posedge clk) begin")
    lines.append("        x <= xi;")
    lines += ["        %so <= %s;" % (o, o) for o, _ in outputs]
    lines += ["    end", "endmodule", ""]
    return "\n".join(lines)


def wrapped(source, bits):
    """The design and its wrapper, the module and its outputs read from the
    design (with --fpga r is narrower than q)."""
    outputs = [(o, int(top) + 1) for top, o in OUTPUT.findall(source)]
    return source + wrapper(MODULE.search(source).group(1), bits, outputs, False)


def yosys_own(d, bits):
    return ("module yosys_div (input wire [%d:0] x, output wire [%d:0] q, "
            "output wire [%d:0] r);\n    assign q = x / %d;\n    assign r = x %% %d;\n"
            "endmodule\n" % (bits - 1, bits - 1, bits - 1, d, d))


def write(source, work):
    os.makedirs(work, exist_ok=True)
    design = os.path.join(work, "design.v")
    with open(design, "w") as f:
        f.write(source)
    return design


def tool(args, timeout):
    """Runs one tool; None when it gives no result in time (nextpnr's router
    can go on for ever on a few designs)."""
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def place(label, source, work, timeout):
    """Synthesises and places one design; returns (cells, fmax) or an error."""
    design = write(source, work)
    netlist = os.path.join(work, "design.json")
    r = tool(["yosys", "-q", "-p", "read_verilog %s; synth_ice40 -top wrap "
              "-json %s" % (design, netlist)], timeout)
    if r is None or r.returncode != 0:
        return label, None, "yosys: " + (
            r.stderr[-500:] if r else "no result in %.0f s" % timeout)
    r = tool(["nextpnr-ice40", "--hx8k", "--package", "ct256", "--json",
              netlist, "--pcf-allow-unconstrained", "--seed", "1",
              "--timing-allow-fail"], timeout)
    if r is None:
        return label, None, "nextpnr-ice40: no result in %.0f s" % timeout
    fmax = FMAX.findall(r.stderr)
    cells = CELLS.findall(r.stderr)
    if r.returncode != 0 or not fmax or not cells:
        return label, None, "nextpnr-ice40: " + r.stderr[-500:]
    return label, (int(cells[-1]), float(fmax[-1])), None


def lut6(label, source, work, timeout):
    """Synthesises one design for 7-series; returns (LUTs, CARRY4, MUXF7 +
    MUXF8) or an error."""
    design = write(source, work)
    r = tool(["yosys", "-q", "-p", "read_verilog %s; synth_xilinx -flatten "
              "-top wrap; tee -q -o /dev/stdout stat" % design], timeout)
    if r is None or r.returncode != 0 or "Number of cells" not in r.stdout:
        return label, None, "yosys synth_xilinx: " + (
            (r.stderr or r.stdout)[-500:] if r else "no result in %.0f s" % timeout)
    count = {}
    for cell, n in XILINX.findall(r.stdout.rsplit("=== ", 1)[-1]):
        kind = "LUT" if cell.startswith("LUT") else "MUXF" if cell.startswith("MUXF") else cell
        count[kind] = count.get(kind, 0) + int(n)
    return label, (count.get("LUT", 0), count.get("CARRY4", 0), count.get("MUXF", 0)), None


def fpga_options(fabric, architecture):
    return ["--fpga", fabric] + ([] if architecture == "auto" else ["--arch", architecture])


def pick(chosen):
    """What the tool chose, from its JSON: shift-add, or table and radix."""
    if chosen["architecture"] == "table":
        return "table, a = %d" % chosen["radix_bits"]
    return chosen["architecture"]


def summary(rows):
    """Per width and divisor: cells and fmax of the sum, of the exact q and
    r without stages and at the fewest stages reaching 100 MHz (else the
    fastest), and of yosys's / and %."""
    found = {}
    for (design, bits, d, stages), result in rows:
        found.setdefault((bits, d), {}).setdefault(design, {})[stages] = result
    if not found:
        return []
    lines = ["| B | d | sum, 8 terms | exact, no stages | exact, pipelined | "
             "yosys `/` and `%` |", "|---:|---:|---:|---:|---:|---:|"]
    cell = lambda r: "%d cells, %.1f MHz" % r
    for (bits, d), designs in sorted(found.items()):
        exact = designs.get("exact q and r", {})
        if 0 not in exact or "sum, 8 terms" not in designs or "yosys / and %" not in designs:
            continue
        fast = [n for n in sorted(exact) if exact[n][1] >= 100]
        best = fast[0] if fast else max(exact, key=lambda n: exact[n][1])
        lines.append("| %d | %d | %s | %s | %s at N = %d | %s |" % (
            bits, d, cell(designs["sum, 8 terms"][0]), cell(exact[0]),
            cell(exact[best]), best, cell(designs["yosys / and %"][0])))
    return lines if len(lines) > 2 else []


def fpga_summary(results, chosen):
    """Per width and divisor: iCE40 cells and fmax of --arch shift-add and
    --arch table, what auto picks on each fabric (and its cells and fmax
    where it is neither of the two), and 7-series LUTs of the three."""
    if not chosen:
        return []
    lines = ["| B | d | shift-add cells, MHz | table cells, MHz | auto picks | "
             "LUT6 shift-add / table / auto |", "|---:|---:|---:|---:|---|---:|"]
    cell = lambda r: "%d cells, %.1f MHz" % r if r else "failed"
    count = lambda r, i: str(r[i]) if r else "failed"
    for bits, d in sorted({(b, d) for _, _, b, d in chosen}):
        ice40 = {a: results.get(("ice40 " + a, bits, d, 0)) for a in ARCHITECTURES}
        xilinx = [results.get(("xilinx7 " + a, bits, d, 0)) for a in ARCHITECTURES]
        table = cell(ice40["table"])
        if chosen[("ice40", "table", bits, d)]["architecture"] == "table":
            table += " (a = %d)" % chosen[("ice40", "table", bits, d)]["radix_bits"]
        auto = []
        for fabric in FABRICS:
            choice = pick(chosen[(fabric, "auto", bits, d)])
            if fabric == "ice40" and all(choice != pick(chosen[(fabric, a, bits, d)])
                                         for a in ARCHITECTURES[:2]):
                choice += " (%s)" % cell(ice40["auto"])
            auto.append("%s: %s" % (fabric, choice))
        lines.append("| %d | %d | %s | %s | %s | %s (CARRY4 %s) |" % (
            bits, d, cell(ice40["shift-add"]), table, "; ".join(auto),
            " / ".join(count(r, 0) for r in xilinx),
            " / ".join(count(r, 1) for r in xilinx)))
    return lines


def listing(header, table):
    widths = [max(len(r[i]) for r in [header] + table) for i in range(len(header))]
    for r in [header] + table:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(r, widths))))


def require_tools():
    """Exits naming yosys or nextpnr-ice40 where either is missing."""
    missing = [t for t in ("yosys", "nextpnr-ice40") if shutil.which(t) is None]
    if missing:
        sys.exit("missing: %s (Debian: yosys, nextpnr-ice40)" % ", ".join(missing))


def main():
    a = arguments()
    require_tools()
    started = time.time()
    divisors = [int(v) for v in a.divisors.split(",")]
    widths = [int(v) for v in a.bits.split(",")]
    jobs, rows, chosen, results = [], [], {}, {}
    with tempfile.TemporaryDirectory(prefix="fpga-") as tmp:
        for bits in widths:
            for d in divisors:
                base = ["-b", str(bits), str(d)]
                if not a.fpga_only:
                    name = "shiftdiv_approx_%d_%d" % (d, bits)
                    jobs.append((("sum, 8 terms", bits, d, 0),
                                 shiftdiv(a.shiftdiv, ["-n", "8", "-f", "verilog"] + base)
                                 + wrapper(name, bits, [("q", bits)], False), place))
                    # Every addition, subtraction and comparison is a carry
                    # chain, and a register may sit between any two.
                    steps = json.loads(shiftdiv(a.shiftdiv, ["--exact", "-f", "json"]
                                                + base))["steps"]
                    chains = sum(step.split(" = ", 1)[1].count(op)
                                 for step in steps for op in (" + ", " - ", " > "))
                    stages = ([int(v) for v in a.stages.split(",")] if a.stages
                              else range(0, chains + 1))
                    for n in stages:
                        name = "shiftdiv_div_%d_%d" % (d, bits)
                        jobs.append((("exact q and r", bits, d, n),
                                     shiftdiv(a.shiftdiv, ["--exact", "-f", "verilog",
                                                           "--stages", str(n)] + base)
                                     + wrapper(name, bits, [("q", bits), ("r", bits)], n > 0),
                                     place))
                    jobs.append((("yosys / and %", bits, d, 0),
                                 yosys_own(d, bits) + wrapper("yosys_div", bits,
                                                              [("q", bits), ("r", bits)], False),
                                 place))
                for fabric in FABRICS:
                    for arch in ARCHITECTURES:
                        options = ["--exact"] + fpga_options(fabric, arch) + base
                        chosen[(fabric, arch, bits, d)] = json.loads(
                            shiftdiv(a.shiftdiv, options + ["-f", "json"]))
                        jobs.append((("%s %s" % (fabric, arch), bits, d, 0),
                                     wrapped(shiftdiv(a.shiftdiv, options + ["-f", "verilog"]),
                                             bits),
                                     place if fabric == "ice40" else lut6))
        jobs = [(measure, label, source, os.path.join(tmp, "%03d" % i))
                for i, (label, source, measure) in enumerate(jobs)]
        with Progress(len(jobs), "designs", "fpga") as progress, \
                concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for label, result, error in pool.map(lambda job: job[0](*job[1:], a.timeout), jobs):
                progress.advance()
                if error:
                    progress.print("%s: %s" % (label, error), file=sys.stderr)
                    continue
                results[label] = result
                if not label[0].startswith(FABRICS):
                    rows.append((label, result))
    tables = []
    if rows:
        tables.append((["design", "B", "d", "stages", "logic cells", "fmax MHz"],
                       [[k[0], str(k[1]), str(k[2]), str(k[3]), str(c), "%.1f" % f]
                        for k, (c, f) in rows]))
    for fabric, measured in (("ice40", ["logic cells", "fmax MHz"]),
                             ("xilinx7", ["LUTs", "CARRY4", "MUXF7+8"])):
        table = []
        for (f, arch, bits, d), made in sorted(chosen.items(), key=lambda i: i[0][2:]):
            result = results.get(("%s %s" % (f, arch), bits, d, 0))
            if f == fabric and result:
                table.append([arch, str(bits), str(d), pick(made), str(made["cells"]),
                              "%.1f" % made["delay_ns"]] +
                             ["%.1f" % v if isinstance(v, float) else str(v) for v in result])
        if table:
            tables.append((["--fpga %s --arch" % fabric, "B", "d", "picks", "est. cells",
                            "est. ns"] + measured, table))
    for i, (header, table) in enumerate(tables):
        if i:
            print()
        listing(header, table)
    if a.markdown:
        for lines in (summary(rows), fpga_summary(results, chosen)):
            if lines:
                print("\n".join([""] + lines))
    print("%d designs measured, %d failed, %.0f s" % (len(results), len(jobs) - len(results),
                                                     time.time() - started), file=sys.stderr)
    sys.exit(0 if len(results) == len(jobs) else 1)


if __name__ == "__main__":
    main()
