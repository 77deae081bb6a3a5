"""The per-job sources of the guest (funcs.c: the five measured functions;
inputs.h: the width, the check's extremes and the timing inputs) and the
reading of what the guest prints (harness.c)."""
import random

N_TIMING = 64


def word_type(bits):
    for w in (8, 16, 32):
        if bits <= w:
            return "uint%d_t" % w
    return "uint64_t"


def literal(v, bits):
    return "0x%x%s" % (v, "ull" if bits > 32 else "ul")


def extremes(bits, d):
    """0, 1, the ends of the range, each power of two and its neighbours, and
    the multiples of d (and their neighbours) at the low end, at the top and
    on either side of each power of two."""
    top = (1 << bits) - 1
    xs = {0, 1, 2, top, top - 1}
    for k in range(bits + 1):
        p = 1 << k
        xs.update((p - 1, p, p + 1))
        below = p // d * d
        xs.update((below - 1, below, below + 1, below + d - 1, below + d, below + d + 1))
    for k in (1, 2, 3, top // d - 1, top // d):
        xs.update((k * d - 1, k * d, k * d + 1))
    return sorted(x for x in xs if 0 <= x <= top)


def timing_inputs(bits, d):
    """A few extremes, then pseudo-random x: half uniform over the B bits, half
    of a random length, so that division loops that stop early on small x are
    seen at every size. The random x depend on B only."""
    top = (1 << bits) - 1
    xs = [0, 1, min(d - 1, top), min(d, top), top]
    rng = random.Random("chips-%d" % bits)
    while len(xs) < N_TIMING:
        x = rng.getrandbits(bits)
        if len(xs) % 2:
            x >>= rng.randrange(bits)
        xs.append(x)
    return xs


def array(name, values, bits):
    body = ",\n".join("    " + ", ".join(literal(v, bits) for v in values[i:i + 4])
                      for i in range(0, len(values), 4))
    return "static const ROM word %s[%d] = {\n%s\n};\n" % (name, len(values), body)


def inputs_h(bits, d, samples):
    top = (1 << bits) - 1
    text = ["/* Inputs of the guest for floor(x / %d) and x mod %d on %d-bit x. */\n"
            % (d, d, bits),
            "#define BITS %d\n" % bits,
            "typedef %s word;\n" % word_type(bits),
            "#define TOP ((word)%s)\n" % literal(top, bits)]
    if bits > 16:
        xs = extremes(bits, d)
        text += ["#define SAMPLES %dul\n" % samples,
                 "#define N_EXTREMES %d\n" % len(xs),
                 array("EXTREMES", xs, bits)]
    text += ["#define N_TIMING %d\n" % N_TIMING,
             array("TIMING", timing_inputs(bits, d), bits)]
    return "".join(text)


def funcs_c(bits, d):
    w = word_type(bits)
    return """/* The measured functions for x / {d} on {bits}-bit x: shiftdiv's quotient and
 * remainder, the compiler's x / d and x % d, and an identity, each a call of
 * its own that the harness can time. */
#include "shiftdiv.h"

#define MEASURED __attribute__((noinline))

MEASURED {w} sd_div({w} x) {{ return shiftdiv_div_{d}_{bits}(x); }}
MEASURED {w} sd_mod({w} x) {{ return shiftdiv_mod_{d}_{bits}(x); }}
MEASURED {w} cc_div({w} x) {{ return ({w})(x / {d}u); }}
MEASURED {w} cc_mod({w} x) {{ return ({w})(x % {d}u); }}
MEASURED {w} identity({w} x) {{ return x; }}
""".format(w=w, d=d, bits=bits)


class Output:
    """What one run of the guest printed."""

    def __init__(self, lines):
        self.bad = []          # (op, x, shiftdiv's value, the compiler's)
        self.checked = None    # (inputs checked, bad quotients, bad remainders)
        self.time = {}         # name -> sum of counts over the timing inputs
        self.wrapped = []
        self.end = False
        for line in lines:
            f = line.split()
            try:
                if f[:1] == ["bad"] and len(f) == 5:
                    self.bad.append((f[1], int(f[2], 16), int(f[3], 16), int(f[4], 16)))
                elif f[:1] == ["checked"] and len(f) == 4:
                    self.checked = tuple(int(v, 16) for v in f[1:])
                elif f[:1] == ["time"] and len(f) in (3, 4):
                    self.time[f[1]] = int(f[2], 16)
                    if len(f) == 4:
                        self.wrapped.append(f[1])
                elif f == ["end"]:
                    self.end = True
            except ValueError:
                pass
