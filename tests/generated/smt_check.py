#!/usr/bin/env python3
"""smt_check.py SHIFTDIV [--self-test] [--case BITS[s]:D,D,...]...

Proves with z3 that each exact division program the built shiftdiv prints
(--exact -f json) gives C's x / d and x % d for every BITS-bit x. The steps
are read into SMT-LIB2 bit-vector terms on W-bit words (W from the "type" of
the line) and z3 is asked for an x that breaks

    unsigned: q * d + r == x and r < d, done wide enough not to wrap;
    signed:   x == q * d + r, -d < r < d, r is 0 or has the sign of x, and
              q and r are BITS-bit values sign-extended to W bits.

"unsat" proves the case; anything else fails it, with z3's model and the
program's q and r at that x worked out here.

First a self-test: one case is proven, then broken in two small ways, and
each broken copy must yield a counterexample that really is one. --self-test
runs only that. --case replaces the table below with the given cases ("s"
for signed), e.g. --case 32:3,7,10 --case 16s:1000.

Exits 77 (skipped) when z3 is not installed.
"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

SKIP = 77
SPREAD = [3, 7, 10, 60, 100, 641, 1000, 3600, 86400, 1000000, 4294967295]
SMALL = [3, 10, 1000]
# (bits, signed, divisors)
CASES = ([(b, s, SPREAD) for b in (32, 64) for s in (False, True)] +
         [(b, s, SMALL) for b in (8, 16) for s in (False, True)])
SELF_TEST = (16, False, 10)

WORD = {"uint32_t": 32, "uint64_t": 64}
# C's precedence among the operators a step may use, loosest first.
PRECEDENCE = {"^": 1, "&": 2, ">": 3, "<<": 4, ">>": 4, "+": 5, "-": 5}
TOKEN = re.compile(r"\s*(?:(\d+)|([A-Za-z_]\w*)|(<<|>>|[-+^&>()]))")


class StepError(Exception):
    pass


def tokens(text):
    out, pos = [], 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise StepError("cannot read %r at %r" % (text, text[pos:]))
        pos = m.end()
        if m.group(1):
            out.append(("num", int(m.group(1))))
        elif m.group(2):
            out.append(("name", m.group(2)))
        else:
            out.append(("op", m.group(3)))
    return out


class Parser:
    """Precedence climbing over one expression; nodes are ("num", n),
    ("name", s) and (op, left, right)."""

    def __init__(self, text):
        self.text = text
        self.toks = tokens(text)
        self.pos = 0

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else None

    def take(self):
        tok = self.peek()
        if tok is None:
            raise StepError("%r ends early" % self.text)
        self.pos += 1
        return tok

    def whole(self):
        node = self.expr(1)
        if self.peek() is not None:
            raise StepError("%r: unexpected %r" % (self.text, self.peek()[1]))
        return node

    def expr(self, lowest):
        left = self.primary()
        while True:
            tok = self.peek()
            if tok is None or tok[0] != "op" or tok[1] not in PRECEDENCE:
                return left
            prec = PRECEDENCE[tok[1]]
            if prec < lowest:
                return left
            self.pos += 1
            right = self.expr(prec + 1)
            if tok[1] in ("<<", ">>") and right[0] != "num":
                raise StepError("%r: shift by a non-constant" % self.text)
            left = (tok[1], left, right)

    def primary(self):
        tok = self.take()
        if tok[0] in ("num", "name"):
            return tok
        if tok == ("op", "("):
            node = self.expr(1)
            if self.take() != ("op", ")"):
                raise StepError("%r: unbalanced parentheses" % self.text)
            return node
        raise StepError("%r: unexpected %r" % (self.text, tok[1]))


def read_steps(steps, width):
    """Each step as (name, tree); checks that every name read has been
    assigned, that shifts stay below the word width and constants fit it,
    and that q and r are both assigned."""
    out, assigned = [], {"x"}

    def check(node):
        if node[0] == "num":
            if node[1] >= 1 << width:
                raise StepError("constant %d does not fit %d bits"
                                % (node[1], width))
        elif node[0] == "name":
            if node[1] not in assigned:
                raise StepError("%s is read before it is assigned" % node[1])
        else:
            check(node[1])
            check(node[2])
            if node[0] in ("<<", ">>") and node[2][1] >= width:
                raise StepError("shift by %d of a %d-bit word"
                                % (node[2][1], width))

    for step in steps:
        m = re.fullmatch(r"\s*([A-Za-z_]\w*)\s*=(.*)", step)
        if not m or m.group(1) == "x":
            raise StepError("not an assignment to a new value: %r" % step)
        tree = Parser(m.group(2)).whole()
        check(tree)
        out.append((m.group(1), tree))
        assigned.add(m.group(1))
    if not {"q", "r"} <= assigned:
        raise StepError("q and r are not both assigned")
    return out


SMT_OP = {"+": "bvadd", "-": "bvsub", "^": "bvxor", "&": "bvand",
          "<<": "bvshl", ">>": "bvlshr"}


def smt_term(node, env, width):
    if node[0] == "num":
        return "(_ bv%d %d)" % (node[1], width)
    if node[0] == "name":
        return env[node[1]]
    a = smt_term(node[1], env, width)
    b = smt_term(node[2], env, width)
    if node[0] == ">":
        return "(ite (bvugt %s %s) (_ bv1 %d) (_ bv0 %d))" % (a, b, width,
                                                               width)
    return "(%s %s %s)" % (SMT_OP[node[0]], a, b)


def smt_query(program, d, bits, signed, width):
    """The SMT-LIB2 text that is unsat exactly when the program is right for
    every x."""
    wide = 2 * width + 2
    grow = "(_ %s %d)" % ("sign_extend" if signed else "zero_extend",
                          wide - width)
    lines = ["(set-logic QF_BV)",
             "(set-option :produce-models true)",
             "(declare-const xb (_ BitVec %d))" % bits,
             "(define-fun x () (_ BitVec %d) ((_ %s %d) xb))"
             % (width, "sign_extend" if signed else "zero_extend",
                width - bits)]
    env = {"x": "x"}
    for i, (name, tree) in enumerate(program):
        term = smt_term(tree, env, width)
        env[name] = "%s_%d" % (name, i)
        lines.append("(define-fun %s () (_ BitVec %d) %s)"
                     % (env[name], width, term))
    lines += ["(define-fun q () (_ BitVec %d) %s)" % (width, env["q"]),
              "(define-fun r () (_ BitVec %d) %s)" % (width, env["r"]),
              "(define-fun qw () (_ BitVec %d) (%s q))" % (wide, grow),
              "(define-fun rw () (_ BitVec %d) (%s r))" % (wide, grow),
              "(define-fun xw () (_ BitVec %d) (%s x))" % (wide, grow),
              "(define-fun dw () (_ BitVec %d) (_ bv%d %d))" % (wide, d, wide),
              "(define-fun zero () (_ BitVec %d) (_ bv0 %d))" % (wide, wide)]
    if signed:
        fits = ["(= ((_ sign_extend %d) ((_ extract %d 0) %s)) %s)"
                % (width - bits, bits - 1, v, v) for v in ("q", "r")]
        ok = ("(and (= xw (bvadd (bvmul qw dw) rw))"
              " (bvslt (bvneg dw) rw) (bvslt rw dw)"
              " (or (= rw zero) (= (bvslt rw zero) (bvslt xw zero)))"
              " %s)" % " ".join(fits))
    else:
        ok = "(and (= xw (bvadd (bvmul qw dw) rw)) (bvult rw dw))"
    lines += ["(assert (not %s))" % ok, "(check-sat)", "(get-model)"]
    return "\n".join(lines) + "\n"


def evaluate(program, x, width):
    """The program run here on the W-bit word x: q and r as W-bit words."""
    mask = (1 << width) - 1
    env = {"x": x & mask}

    def value(node):
        if node[0] == "num":
            return node[1]
        if node[0] == "name":
            return env[node[1]]
        a, b = value(node[1]), value(node[2])
        return {"+": a + b, "-": a - b, "^": a ^ b, "&": a & b,
                "<<": a << b, ">>": a >> b, ">": int(a > b)}[node[0]] & mask

    for name, tree in program:
        env[name] = value(tree)
    return env["q"], env["r"]


def as_signed(v, bits):
    return v - (1 << bits) if v >> (bits - 1) else v


def c_divmod(x, d):
    q = abs(x) // d * (-1 if x < 0 else 1)
    return q, x - q * d


def counterexample(model, program, d, bits, signed, width):
    """x from z3's model, with what the program and C give there; None when
    the model names no x or the program is right at it."""
    m = re.search(r"define-fun xb \(\) \(_ BitVec \d+\)\s*(#x[0-9a-f]+|#b[01]+)",
                  model)
    if not m:
        return None
    text = m.group(1)
    xb = int(text[2:], 16 if text[1] == "x" else 2)
    x = as_signed(xb, bits) if signed else xb
    q, r = evaluate(program, x, width)
    if signed:
        q, r = as_signed(q, width), as_signed(r, width)
    if (q, r) == c_divmod(x, d):
        return None
    return "x = %d: program gives q = %d, r = %d; C gives q = %d, r = %d" % (
        (x, q, r) + c_divmod(x, d))


def prove(line, d, bits, signed):
    """(True, note) when z3 proves the JSON line right, else (False, why)."""
    label = "d=%d bits=%d %s" % (d, bits, "signed" if signed else "unsigned")
    try:
        obj = json.loads(line)
        got = (obj.get("divisor"), obj.get("bits"), obj.get("signed", False))
        if got != (d, bits, signed):
            return False, "%s: the line is for %r" % (label, got)
        word = obj.get("type", "uint32_t" if bits <= 32 else "uint64_t")
        if word not in WORD or WORD[word] < bits:
            return False, "%s: cannot hold %d bits in type %r" % (label, bits,
                                                                   word)
        width = WORD[word]
        program = read_steps(obj["steps"], width)
    except (ValueError, KeyError, TypeError, StepError) as e:
        return False, "%s: %s: %s" % (label, type(e).__name__, e)
    start = time.monotonic()
    z3 = subprocess.run(["z3", "-in"], input=smt_query(program, d, bits,
                                                       signed, width),
                        capture_output=True, text=True)
    took = time.monotonic() - start
    answer = z3.stdout.split("\n", 1)[0].strip()
    if answer == "unsat":
        return True, "proven %s (%s) in %.1f s" % (label, word, took)
    why = "%s (%s): z3 says %r" % (label, word, answer)
    if answer == "sat":
        model = z3.stdout.split("\n", 1)[1].strip()
        found = counterexample(model, program, d, bits, signed, width)
        why += "\n  counterexample %s\n  model %s" % (
            found or "not confirmed by running the steps here", model)
        if found is None:
            why += "\n  (so the query itself is wrong)"
    else:
        why += "\n  " + (z3.stdout + z3.stderr).strip().replace("\n", "\n  ")
    return False, why


def shiftdiv_lines(exe, bits, signed, divisors):
    """One JSON line per divisor, or an error message."""
    args = ["--exact", "-f", "json", "-b", str(bits)] + (["-s"] if signed
                                                         else [])
    args += [str(d) for d in divisors]
    run = subprocess.run([exe] + args, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(divisors):
        return None, "shiftdiv %s: status %d, %d lines, %s" % (
            " ".join(args), run.returncode, len(lines), run.stderr.strip())
    return lines, None


def mutations(line):
    """Broken copies of a JSON line: the first right shift one place further,
    and the first comparison against one more."""
    obj = json.loads(line)
    out = []
    for pattern, name in ((r">> (\d+)", "shift"), (r"(?<!>)> (\d+)\)", "compare")):
        steps = list(obj["steps"])
        for i, step in enumerate(steps):
            m = re.search(pattern, step)
            if m:
                steps[i] = (step[:m.start(1)] + str(int(m.group(1)) + 1) +
                            step[m.end(1):])
                out.append((name, steps[i], json.dumps(dict(obj, steps=steps))))
                break
    return out


def self_test(exe):
    """True when the self-test case is proven and each broken copy of it
    fails with a counterexample confirmed here."""
    bits, signed, d = SELF_TEST
    lines, error = shiftdiv_lines(exe, bits, signed, [d])
    if error:
        print("FAIL self-test: " + error)
        return False
    good, note = prove(lines[0], d, bits, signed)
    print(("self-test: " + note) if good else "FAIL self-test: " + note)
    broken = mutations(lines[0])
    if len(broken) != 2:
        print("FAIL self-test: found %d of 2 places to break" % len(broken))
        good = False
    for name, step, text in broken:
        proven, note = prove(text, d, bits, signed)
        if proven or "counterexample x =" not in note:
            print("FAIL self-test: broken %s %r was not caught: %s"
                  % (name, step, note))
            good = False
        else:
            print("self-test: broken %s %r caught, %s"
                  % (name, step, note.split("\n")[1].strip()))
    return good


def parse_cases(args):
    cases = []
    for spec in args:
        m = re.fullmatch(r"(\d+)(s?):(\d+(?:,\d+)*)", spec)
        if not m:
            raise SystemExit("bad --case %r (want BITS[s]:D,D,...)" % spec)
        cases.append((int(m.group(1)), m.group(2) == "s",
                      [int(d) for d in m.group(3).split(",")]))
    return cases


def main():
    argv = sys.argv[1:]
    if not argv or argv[0].startswith("-"):
        print(__doc__.strip().split("\n")[0], file=sys.stderr)
        return 2
    exe, rest = argv[0], argv[1:]
    only_self = "--self-test" in rest
    specs = [rest[i + 1] for i, a in enumerate(rest[:-1]) if a == "--case"]
    if len([a for a in rest if a != "--self-test"]) != 2 * len(specs):
        print("usage: " + __doc__.strip().split("\n")[0], file=sys.stderr)
        return 2
    if shutil.which("z3") is None:
        print("SKIPPED: z3 is not installed")
        return SKIP
    good = self_test(exe)
    if only_self:
        return 0 if good else 1
    cases = parse_cases(specs) if specs else CASES
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        jobs = []
        for bits, signed, divisors in cases:
            lines, error = shiftdiv_lines(exe, bits, signed, divisors)
            if error:
                jobs.append((None, error))
                continue
            jobs += [(pool.submit(prove, line, d, bits, signed), None)
                     for line, d in zip(lines, divisors)]
        for job, error in jobs:
            proven, note = job.result() if job else (False, error)
            print(note if proven else "FAIL " + note, flush=True)
            good = good and proven
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
