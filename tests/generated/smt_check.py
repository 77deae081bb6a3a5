#!/usr/bin/env python3
"""smt_check.py SHIFTDIV [--self-test] [--case BITS[s]:D,D,...]...

Proves with z3 that each exact division program the built shiftdiv prints
(--exact -f json) gives C's x / d and x % d for every BITS-bit x.

The steps become SMT-LIB2 integer terms that follow the W-bit words of C
(W from the line's "type") exactly; as bit-vectors, z3 does not finish even
32-bit divisors in minutes. A sum, difference or left shift is kept as the
plain integer, which is congruent to the word modulo 2^W, and is reduced
(mod 2^W) wherever the word itself matters: before a right shift, a
comparison, an xor or an and, and for the final q and r. A right-shifted
value is split into digits at every shift amount applied to it, so that
x >> 5 and x >> 12 share their bits rather than being two unrelated
divisions. An and with a constant 2^k - 1 keeps the low k bits; any other
xor or and is followed only where one side is 0 or all ones (as for a sign
mask), and the query demands that it is, at every x.
z3 is then asked for an x that breaks

    unsigned: x == q * d + r and r < d;
    signed:   x == q * d + r, -d < r < d, r is 0 or has the sign of x, and
              q and r are BITS-bit values (their W-bit words read as signed);

"unsat" proves the case; anything else fails it, with z3's values of x, q
and r and the program's q and r at that x worked out here.

First a self-test on unsigned and signed 8-bit cases: each is proven;
at every x it gives, through z3, the q and r the steps give here; and
broken copies of it (the last right shift one place further, the first
comparison against one more) each yield a counterexample that really is
one. --self-test runs only that. --case replaces the table below ("s" for
signed), e.g. --case 32:3,7 --case 16s:10.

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
# Widths that no C type has, and divisors whose q * d passes the width or
# whose quotient is at most 1, where a step of a B-bit program could wrap
# modulo 2^B but not in the wider type the code works in.
EDGES = [(7, [86, 100, 127]), (8, [200, 255]), (10, [683, 1000, 1023]),
         (12, [3000, 4095]), (16, [43691, 50000, 65535]),
         (24, [11184811, 16000000, 16777215]), (31, [1431655766, 2147483647])]
# (bits, signed, divisors)
CASES = ([(b, s, SPREAD) for b in (32, 64) for s in (False, True)] +
         [(b, s, SMALL) for b in (8, 16) for s in (False, True)] +
         [(b, s, d) for b, d in EDGES for s in (False, True)] +
         # proven by the estimate at both ends of every run
         [(32, False, [6, 22, 25, 26, 37, 74])])
# (bits, signed, divisor)
# 10 takes a reciprocal's product (shifted arithmetically when signed),
# 67 unsigned and 45 signed comparisons.
SELF_TEST = [(8, False, 10), (8, True, 10), (8, False, 67), (8, True, 45)]

WORDS = (8, 16, 32, 64)
# C's precedence among the operators a step may use, loosest first.
PRECEDENCE = {"^": 1, "&": 2, ">": 3, "<<": 4, ">>": 4, ">>>": 4, "+": 5,
              "-": 5}
TOKEN = re.compile(r"\s*(?:(\d+)|([A-Za-z_]\w*)|(<<|>>>|>>|[-+^&>()]))")
# The older linear arithmetic solver is far steadier on these than the
# default one, which takes minutes on some 32-bit divisors.
Z3_OPTIONS = "(set-option :smt.arith.solver 2)"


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
            if tok[1] in ("<<", ">>", ">>>") and right[0] != "num":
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
            if node[0] in ("<<", ">>", ">>>") and node[2][1] >= width:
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


class Query:
    """The SMT-LIB2 text that is unsat exactly when the program is right for
    every x. A term is (text, reduced): reduced when its value is known to
    be the word itself, in [0, 2^W)."""

    def __init__(self, program, d, bits, signed, width):
        self.width = width
        self.words = 1 << width
        self.cuts = {}  # a reduced term: (its number, the bits it splits at)
        self.masks = []  # for each ^ or &: that a side is 0 or all ones
        env = {"x": ("x", True)}
        steps = []
        for i, (name, tree) in enumerate(program):
            text, reduced = self.term(tree, env)
            # "q.3": no split's variable has a dot.
            env[name] = ("%s.%d" % (name, i), reduced)
            steps.append("(define-fun %s () Int %s)" % (env[name][0], text))
        half = 1 << (bits - 1)
        if signed:
            x_range = (-half, half)
            x_word = "(ite (< xs 0) (+ xs %d) xs)" % self.words
        else:
            x_range = (0, 2 * half)
            x_word = "xs"
        lines = [Z3_OPTIONS, "(set-logic QF_LIA)", "(declare-const xs Int)"]
        lines += self.variables()
        lines += ["(assert (and (<= %d xs) (< xs %d)))" % x_range,
                  "(define-fun x () Int %s)" % x_word]
        lines += steps + self.splits()
        for v in ("q", "r"):
            word = self.reduce(env[v])
            if signed:
                word = "(ite (>= %s %d) (- %s %d) %s)" % (
                    word, self.words // 2, word, self.words, word)
            lines.append("(define-fun %s () Int %s)" % (v, word))
        if signed:
            ok = ("(and (= xs (+ (* q %d) r)) (< (- %d) r %d)"
                  " (or (= r 0) (= (< r 0) (< xs 0)))"
                  " (<= (- %d) q) (< q %d) (<= (- %d) r) (< r %d))"
                  % (d, d, d, half, half, half, half))
        else:
            ok = "(and (= xs (+ (* q %d) r)) (< r %d))" % (d, d)
        # The program alone, then with the claim that some x breaks it.
        self.program = "\n".join(lines) + "\n"
        self.text = self.program + "(assert (not (and %s %s)))\n" % (
            ok, " ".join(self.masks))

    def reduce(self, term):
        text, reduced = term
        return text if reduced else "(mod %s %d)" % (text, self.words)

    def split(self, term, at):
        """The number of term's split, which gains a cut at each bit of
        at."""
        number, cuts = self.cuts.setdefault(self.reduce(term),
                                            (len(self.cuts), {0}))
        cuts.update(at)
        return number

    def term(self, node, env):
        if node[0] == "num":
            return str(node[1]), True
        if node[0] == "name":
            return env[node[1]]
        op, a = node[0], self.term(node[1], env)
        if op == "<<":
            return "(* %d %s)" % (1 << node[2][1], a[0]), False
        if op == ">>":
            return "s%d_%d" % (self.split(a, [node[2][1]]), node[2][1]), True
        k, top = (node[2][1], self.width - 1) if len(node) > 2 else (0, 0)
        if op == ">>>" and k == top:
            # The sign mask: all ones where the word is at least 2^(W - 1).
            word = self.reduce(a)
            return "(ite (>= %s %d) %d 0)" % (word, self.words // 2,
                                              self.words - 1), True
        if op == ">>>":
            # The word read as two's complement, divided with the floor, as
            # a word again: the word's bits above the shift, and where its
            # top bit is set, the shift's copies of it above them
            # (2^W - 2^(W - k)). Both come from the word's digits.
            number = self.split(a, [k, top])
            return "(+ s%d_%d (* s%d_%d %d))" % (
                number, k, number, top,
                self.words - (self.words >> k)), True
        b = self.term(node[2], env)
        if op in "+-":
            return "(%s %s %s)" % (op, a[0], b[0]), False
        if op == ">":
            return "(ite (> %s %s) 1 0)" % (self.reduce(a),
                                            self.reduce(b)), True
        # An & with a constant 2^k - 1 keeps the low k bits of the word.
        low = low_mask(node[1]) or low_mask(node[2])
        if op == "&" and low:
            other = b if low_mask(node[1]) else a
            return "(mod %s %d)" % (self.reduce(other), low + 1), True
        # Otherwise ^ and & are taken only where one side is 0 or all ones,
        # which the query requires of every x: the answer is then the other
        # side, its complement, or 0.
        a, b, top = self.reduce(a), self.reduce(b), self.words - 1
        if op == "^":
            cases = [(b, 0, a), (b, top, "(- %d %s)" % (top, a)),
                     (a, 0, b), (a, top, "(- %d %s)" % (top, b))]
        else:
            cases = [(b, 0, "0"), (b, top, a), (a, 0, "0"), (a, top, b)]
        text = "0"
        for side, value, result in reversed(cases):
            text = "(ite (= %s %d) %s %s)" % (side, value, result, text)
        self.masks.append("(or %s)" % " ".join(
            "(= %s %d)" % (side, value) for side, value, _ in cases))
        return text, True

    def digits(self, cuts):
        """(low bit, digit width) of each digit between the cuts."""
        ends = sorted(cuts) + [self.width]
        return [(lo, hi - lo) for lo, hi in zip(ends, ends[1:])]

    def variables(self):
        out = []
        for number, cuts in self.cuts.values():
            out += ["(declare-const d%d_%d Int)" % (number, lo)
                    for lo, _ in self.digits(cuts)]
            out += ["(declare-const s%d_%d Int)" % (number, k)
                    for k in sorted(cuts)]
        return out

    def splits(self):
        """Each split term as the sum of its digits, each digit in range,
        and each right shift of it as the sum of the digits above the
        shift."""
        out = []
        for term, (number, cuts) in self.cuts.items():
            digits = self.digits(cuts)
            for lo, size in digits:
                out.append("(assert (< -1 d%d_%d %d))"
                           % (number, lo, 1 << size))
            for k, value in [(0, term)] + [
                    (k, "s%d_%d" % (number, k)) for k in sorted(cuts)]:
                out.append("(assert (= %s (+ 0 %s)))" % (value, " ".join(
                    "(* %d d%d_%d)" % (1 << (lo - k), number, lo)
                    for lo, _ in digits if lo >= k)))
        return out


def low_mask(node):
    """2^k - 1 when node is that constant, for k >= 1, else None."""
    if node[0] == "num" and node[1] > 0 and node[1] & (node[1] + 1) == 0:
        return node[1]
    return None


OPERATIONS = {"+": lambda a, b: a + b, "-": lambda a, b: a - b,
              "^": lambda a, b: a ^ b, "&": lambda a, b: a & b,
              "<<": lambda a, b: a << b, ">>": lambda a, b: a >> b,
              ">": lambda a, b: int(a > b)}


def run_here(program, x, signed, width):
    """The program run here on x: q and r as C reads them back, and whether
    every ^ and & had a side 0 or all ones."""
    mask = (1 << width) - 1
    env = {"x": x & mask}
    masks = [True]

    def value(node):
        if node[0] == "num":
            return node[1]
        if node[0] == "name":
            return env[node[1]]
        a, b = value(node[1]), value(node[2])
        if node[0] == ">>>":
            a &= mask
            return ((a - (1 << width) if a >> (width - 1) else a) >> b) & mask
        kept = node[0] == "&" and (low_mask(node[1]) or low_mask(node[2]))
        if node[0] in "^&" and not kept and not {a, b} & {0, mask}:
            masks[0] = False
        return OPERATIONS[node[0]](a, b) & mask

    for name, tree in program:
        env[name] = value(tree)
    q, r = env["q"], env["r"]
    if signed:
        q, r = [v - (1 << width) if v >> (width - 1) else v for v in (q, r)]
    return q, r, masks[0]


def c_divmod(x, d):
    q = abs(x) // d * (-1 if x < 0 else 1)
    return q, x - q * d


def z3(text):
    return subprocess.run(["z3", "-in"], input=text,
                          capture_output=True, text=True).stdout


VALUE = re.compile(r"\((xs|q|r) (\(- \d+\)|\d+)\)")


def z3_values(answer):
    """The values z3 gives for xs, q and r, as a dict."""
    return {name: int(v.strip("()- ")) * (-1 if "-" in v else 1)
            for name, v in VALUE.findall(answer)}


def parse_line(line, d, bits, signed):
    """(program, type, width) from a JSON line; raises on anything amiss."""
    obj = json.loads(line)
    got = (obj.get("divisor"), obj.get("bits"), obj.get("signed", False))
    if got != (d, bits, signed):
        raise StepError("the line is for %r" % (got,))
    word = obj.get("type", "uint32_t" if bits <= 32 else "uint64_t")
    m = re.fullmatch(r"uint(\d+)_t", word)
    if not m or int(m.group(1)) not in WORDS or int(m.group(1)) < bits:
        raise StepError("cannot hold %d bits in type %r" % (bits, word))
    width = int(m.group(1))
    return read_steps(obj["steps"], width), word, width


def prove(line, d, bits, signed):
    """(True, note) when z3 proves the JSON line right, else (False, why)."""
    label = "d=%d bits=%d %s" % (d, bits, "signed" if signed else "unsigned")
    try:
        program, word, width = parse_line(line, d, bits, signed)
    except (ValueError, KeyError, TypeError, StepError) as e:
        return False, "%s: %s: %s" % (label, type(e).__name__, e)
    start = time.monotonic()
    out = z3(Query(program, d, bits, signed, width).text +
             "(check-sat)\n(get-value (xs q r))\n")
    took = time.monotonic() - start
    answer, rest = (out.split("\n", 1) + [""])[:2]
    if answer.strip() == "unsat":
        return True, "proven %s (%s) in %.1f s" % (label, word, took)
    why = "%s (%s): z3 says %r\n  %s" % (label, word, answer.strip(),
                                        rest.strip().replace("\n", "\n  "))
    x = z3_values(rest).get("xs") if answer.strip() == "sat" else None
    if x is not None:
        q, r, masks = run_here(program, x, signed, width)
        if (q, r) != c_divmod(x, d):
            why += ("\n  counterexample x = %d: the steps give q, r = %d, %d;"
                    " C gives %d, %d" % ((x, q, r) + c_divmod(x, d)))
        elif not masks:
            why += ("\n  at x = %d an ^ or & has neither side 0 nor all ones,"
                    " which this check cannot follow" % x)
        else:
            why += "\n  the steps are right at z3's x: the query is wrong"
    return False, why


def agrees_everywhere(line, d, bits, signed):
    """Whether, at every x, z3 finds the q and r the steps give here: the
    query neither leaves out an x nor computes differently. Each x is a
    fresh start (reset), which z3 answers far faster than push and pop."""
    program, _, width = parse_line(line, d, bits, signed)
    query = Query(program, d, bits, signed, width).program
    xs = range(-(1 << (bits - 1)), 1 << (bits - 1)) if signed \
        else range(1 << bits)
    out = z3("".join("(reset)\n%s(assert (= xs %d))(check-sat)"
                     "(get-value (xs q r))\n" % (query, x) for x in xs))
    answers = out.split("sat\n")[1:]
    if "unsat" in out or len(answers) != len(xs):
        return False
    for x, answer in zip(xs, answers):
        q, r, _ = run_here(program, x, signed, width)
        if z3_values(answer) != {"xs": x, "q": q, "r": r}:
            return False
    return True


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
    """Broken copies of a JSON line: the last right shift one place further,
    and the first comparison against one more."""
    obj = json.loads(line)
    width = int(re.search(r"\d+", obj["type"]).group())
    out = []
    for pattern, name, pick in ((r">> (\d+)", "shift", -1),
                                (r"(?<!>)> (\d+)\)", "comparison", 0)):
        # A shift one further must stay a shift of the word (not the sign's).
        places = [(i, m) for i, step in enumerate(obj["steps"])
                  for m in re.finditer(pattern, step)
                  if name == "comparison" or int(m.group(1)) + 1 < width]
        if places:
            i, m = places[pick]
            steps = list(obj["steps"])
            steps[i] = (steps[i][:m.start(1)] + str(int(m.group(1)) + 1) +
                        steps[i][m.end(1):])
            out.append((name, steps[i], json.dumps(dict(obj, steps=steps))))
    return out


def self_test(exe):
    """True when each self-test case is proven, agrees with the steps run
    here at every x, and each broken copy of it fails with a counterexample
    confirmed here."""
    good = True
    for bits, signed, d in SELF_TEST:
        lines, error = shiftdiv_lines(exe, bits, signed, [d])
        if error:
            print("FAIL self-test: " + error)
            good = False
            continue
        proven, note = prove(lines[0], d, bits, signed)
        print(("self-test: " + note) if proven else "FAIL self-test: " + note)
        everywhere = agrees_everywhere(lines[0], d, bits, signed)
        print("%sself-test: z3 and the steps %s at every x"
              % (("", "agree") if everywhere else ("FAIL ", "do not agree")))
        broken = mutations(lines[0])
        if not broken:
            print("FAIL self-test: no place to break")
        good = good and proven and everywhere and bool(broken)
        for name, step, text in broken:
            proven, note = prove(text, d, bits, signed)
            if proven or "counterexample x =" not in note:
                print("FAIL self-test: broken %s %r was not caught: %s"
                      % (name, step, note))
                good = False
            else:
                print("self-test: broken %s %r caught, %s"
                      % (name, step, note.split("\n")[-1].strip()))
    return good


def parse_cases(case_args):
    cases = []
    for arg in case_args:
        m = re.fullmatch(r"(\d+)(s?):(\d+(?:,\d+)*)", arg)
        if not m:
            raise SystemExit("bad --case %r (want BITS[s]:D,D,...)" % arg)
        cases.append((int(m.group(1)), m.group(2) == "s",
                      [int(d) for d in m.group(3).split(",")]))
    return cases


def main():
    usage = "usage: " + __doc__.strip().split("\n")[0]
    argv = sys.argv[1:]
    if not argv or argv[0].startswith("-"):
        print(usage, file=sys.stderr)
        return 2
    exe, rest = argv[0], argv[1:]
    only_self = "--self-test" in rest
    case_args = [rest[i + 1] for i, a in enumerate(rest[:-1]) if a == "--case"]
    if len([a for a in rest if a != "--self-test"]) != 2 * len(case_args):
        print(usage, file=sys.stderr)
        return 2
    if shutil.which("z3") is None:
        print("SKIPPED: z3 is not installed")
        return SKIP
    cases = parse_cases(case_args) if case_args else CASES
    good = self_test(exe)
    if only_self:
        return 0 if good else 1
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        jobs = []
        found = list(pool.map(lambda case: shiftdiv_lines(exe, *case), cases))
        for (bits, signed, divisors), (lines, error) in zip(cases, found):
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
