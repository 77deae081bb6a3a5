#!/usr/bin/env python3
"""dot_check.py SHIFTDIV

Writes Graphviz graphs with the built shiftdiv for shift sums, exact
division (unsigned and signed, 8 to 64 bits) and products, and for each
run:
  - dot -Tsvg draws it without a word on standard error, one cluster per
    result;
  - each cluster holds one node per operation the JSON of the same run
    counts, and the outputs its kind has (q; q and r; p);
  - the graph itself, read back and evaluated node by node (a dashed edge
    being the value subtracted), gives the sum of the JSON's shifts, C's
    x / d and x % d, or x * C: on every x up to 12 bits, on a sample
    beyond.

Exits 77 (skipped) when dot is missing.
"""
import json
import random
import re
import shutil
import subprocess
import sys

SKIP = 77
CASES = [
    ["-b", "16", "3", "7", "10"],
    ["-n", "2", "-b", "32", "10", "1000"],
    ["-p", "0.001", "-b", "8", "100"],
    ["--exact", "-b", "8", "3", "10", "200", "1000"],
    ["--exact", "-b", "16", "7", "10", "641", "65535"],
    ["--exact", "-b", "32", "3", "10", "1000000"],
    ["--exact", "-b", "64", "7", "10"],
    ["--exact", "--signed", "-b", "8", "3", "10", "100"],
    ["--exact", "--signed", "-b", "16", "10", "200"],
    ["--exact", "--signed", "-b", "32", "7"],
    ["--exact", "--signed", "-b", "64", "10"],
    ["-m", "1", "-m", "2", "-m", "3667", "-m", "10965", "-b", "16"],
    ["--adders", "-m", "45", "-m", "43723", "-b", "16"],
    ["-m", "4294967295", "-m", "1000", "-b", "32"],
]

CLUSTER = re.compile(r"^  subgraph cluster_(\d+) \{$")
NODE = re.compile(r'^    (r(\d+)_\w+) \[shape=(\w+), label="((?:[^"\\]|\\.)*)"\];$')
EDGE = re.compile(r"^    (r(\d+)_\w+) -> (r\d+_\w+)(?: \[(.*)\])?;$")
OPERATIONS = {"box", "circle", "diamond"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def read_graph(text):
    """Per cluster: its nodes (id -> (shape, label)) in order and the edges
    into each node as (source, dashed), in order."""
    clusters = {}
    for line in text.splitlines():
        m = CLUSTER.match(line)
        if m:
            clusters[int(m.group(1))] = {"nodes": {}, "into": {}}
            continue
        m = NODE.match(line)
        if m:
            clusters[int(m.group(2))]["nodes"][m.group(1)] = (m.group(3), m.group(4))
            continue
        m = EDGE.match(line)
        if m:
            dashed = "style=dashed" in (m.group(4) or "")
            into = clusters[int(m.group(2))]["into"]
            into.setdefault(m.group(3), []).append((m.group(1), dashed))
    return [clusters[k] for k in sorted(clusters)]


def evaluate(cluster, x, width):
    """Each output's value at x, every node computed modulo 2^width (None:
    exactly), an arithmetic shift reading its operand as a width-bit two's
    complement number."""
    nodes, into = cluster["nodes"], cluster["into"]
    mask = (1 << width) - 1 if width else None
    values = {}

    def value(node):
        if node in values:
            return values[node]
        shape, label = nodes[node]
        operands = into.get(node, [])
        if shape == "invhouse":
            v = x
        elif shape == "plaintext":
            v = int(label)
        elif shape == "house":
            v = value(operands[0][0])
        else:
            v = operate(label, operands, value)
        if mask is not None:
            v &= mask
        values[node] = v
        return v

    def operate(label, operands, value):
        op, _, k = label.partition(" ")
        if op == "-":
            solid = [value(n) for n, dashed in operands if not dashed]
            subtracted = [value(n) for n, dashed in operands if dashed]
            assert len(solid) == 1 and len(subtracted) == 1, label
            return solid[0] - subtracted[0]
        args = [value(n) for n, _ in operands]
        if op == "+":
            return args[0] + args[1]
        if op == "^":
            return args[0] ^ args[1]
        if op == "&":
            return args[0] & args[1]
        if op == "<<":
            return args[0] << int(k)
        if op == ">>":
            return args[0] >> int(k)
        if op == ">>>":
            a = args[0]
            if a >> (width - 1):
                a -= 1 << width
            return a >> int(k)
        if op == ">":
            return int(args[0] > int(k))
        raise ValueError("unknown operation " + label)

    return {label: value(node) for node, (shape, label) in nodes.items()
            if shape == "house"}


def inputs(bits):
    if bits <= 12:
        return range(1 << bits)
    rng = random.Random(bits)
    top = (1 << bits) - 1
    return sorted({0, 1, 2, top, top - 1, top >> 1, (top >> 1) + 1} |
                  {rng.randrange(1 << bits) for _ in range(3000)})


def truncated(v, d):
    q = abs(v) // d * (1 if v >= 0 else -1)
    return q, v - q * d


def check_result(args, result, cluster, bits):
    """The cluster's operation count, outputs and values for one result."""
    ops = sum(1 for shape, _ in cluster["nodes"].values() if shape in OPERATIONS)
    outputs = sorted(label for shape, label in cluster["nodes"].values()
                     if shape == "house")
    where = " ".join(args)
    if "constant" in result:
        c = result["constant"]
        what, want_ops, want_outputs = "x * %d" % c, result["ops"], ["p"]
        width = None
        expected = lambda x: {"p": x * c}
    elif "shifts" in result:
        d, shifts = result["divisor"], result["shifts"]
        what = "x / %d (sum)" % d
        want_ops, want_outputs, width = 2 * len(shifts) - 1, ["q"], None
        expected = lambda x: {"q": sum((x >> abs(s)) * (1 if s > 0 else -1)
                                       for s in shifts)}
    else:
        d = result["divisor"]
        what = "x / %d%s" % (d, " signed" if result["signed"] else "")
        want_ops = result["ops"] + result["remainder_ops"]
        want_outputs = ["q", "r"]
        width = 64 if result["type"] == "uint64_t" else 32
        low = (1 << bits) - 1
        if result["signed"]:
            def expected(x):
                v = x - (1 << bits) if x >> (bits - 1) else x
                q, r = truncated(v, d)
                return {"q": q & low, "r": r & low}
        else:
            expected = lambda x: {"q": x // d, "r": x % d}
    if ops != want_ops:
        fail("%s: %s has %d operation nodes, the JSON counts %d"
             % (where, what, ops, want_ops))
    if outputs != want_outputs:
        fail("%s: %s has outputs %s, not %s" % (where, what, outputs, want_outputs))
        return
    signed = result.get("signed", False)
    for x in inputs(bits):
        pattern = x
        if signed and x >> (bits - 1):
            pattern = x - (1 << bits) + (1 << width)  # sign-extended
        got = evaluate(cluster, pattern, width)
        if signed:
            got = {k: v & ((1 << bits) - 1) for k, v in got.items()}
        want = expected(x)
        if got != want:
            fail("%s: %s at x = %d gives %s, not %s" % (where, what, x, got, want))
            return


def check(exe, args):
    bits = int(args[args.index("-b") + 1])
    drawn = run([exe, "-f", "dot"] + args)
    listed = run([exe, "-f", "json"] + args)
    if drawn.returncode != 0 or listed.returncode != 0:
        fail("shiftdiv %s: %s%s" % (" ".join(args), drawn.stderr, listed.stderr))
        return
    results = [json.loads(line) for line in listed.stdout.splitlines()]
    svg = run(["dot", "-Tsvg"], input=drawn.stdout)
    if svg.returncode != 0 or svg.stderr or svg.stdout.count("<svg") != 1:
        fail("dot -Tsvg on shiftdiv %s: status %d, %s"
             % (" ".join(args), svg.returncode, svg.stderr.strip()))
    drawn_clusters = svg.stdout.count('<g id="clust')
    if drawn_clusters != len(results):
        fail("shiftdiv %s: %d clusters drawn for %d results"
             % (" ".join(args), drawn_clusters, len(results)))
    clusters = read_graph(drawn.stdout)
    if len(clusters) != len(results):
        fail("shiftdiv %s: %d clusters for %d results"
             % (" ".join(args), len(clusters), len(results)))
        return
    for result, cluster in zip(results, clusters):
        check_result(args, result, cluster, bits)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("dot") is None:
        print("SKIPPED: dot (graphviz) is not installed")
        return SKIP
    for args in CASES:
        check(sys.argv[1], args)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok: %d runs drawn by dot and evaluated from their graphs" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
