/* The program each simulated chip runs. It checks shiftdiv's quotient and
 * remainder against the compiler's x / d and x % d (every x up to 16 bits,
 * above that the extremes of inputs.h and a pseudo-random sample), then counts
 * one call of each function, and of an identity, over the timing inputs. It
 * prints lines, numbers in hex:
 *   bad div|mod X SHIFTDIV COMPILER   (the first 4 of each)
 *   checked N BAD_DIV BAD_MOD
 *   time NAME SUM [wrapped]
 *   end
 * NO_CHECK leaves out the check, NO_TIMING the timing; REFERENCE checks a
 * scaled product against its exact rounding instead. CHIP_H names the
 * chip's header (text out, the counter, the stop); inputs.h is written for
 * each B and d. */
#include <stdint.h>
#include CHIP_H
#include "inputs.h"

word identity(word x);
word cc_div(word x);
word cc_mod(word x);
word sd_div(word x);
word sd_mod(word x);

static void put_str(const char *s)
{
    while (*s)
        chip_putc(*s++);
}

static void put_hex32(uint32_t v, int digits)
{
    while (digits-- > 0)
        chip_putc("0123456789abcdef"[(v >> (4 * digits)) & 15]);
}

#ifndef NO_CHECK
static uint32_t bad_div, bad_mod;

static void put_word(word v)
{
#if BITS > 32
    put_hex32((uint32_t)(v >> 32), 8);
    put_hex32((uint32_t)v, 8);
#else
    put_hex32(v, 8);
#endif
}

static void report(const char *op, word x, word got, word want)
{
    put_str("bad ");
    put_str(op);
    chip_putc(' ');
    put_word(x);
    chip_putc(' ');
    put_word(got);
    chip_putc(' ');
    put_word(want);
    chip_putc('\n');
}

#ifdef REFERENCE
/* A rounding of x * c: shiftdiv's y must lie in [ref_low(x), ref_high(x)],
 * both computed exactly; cc_div and cc_mod are then only timed. */
word ref_low(word x);
word ref_high(word x);

static void check(word x)
{
    word y = sd_div(x), low = ref_low(x), high = ref_high(x);
    if ((y < low || y > high) && bad_div++ < 4)
        report("div", x, y, low);
}
#else
static void check(word x)
{
    word q = sd_div(x), q_cc = cc_div(x);
    word r = sd_mod(x), r_cc = cc_mod(x);
    if (q != q_cc && bad_div++ < 4)
        report("div", x, q, q_cc);
    if (r != r_cc && bad_mod++ < 4)
        report("mod", x, r, r_cc);
}
#endif

#if BITS > 16
/* xorshift32: the same sample on every chip. */
static uint32_t seed = 2463534242u;

static uint32_t next(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/* Uniform over the B bits, or (every other draw) shortened by a random
 * shift, so that small and middle-sized x are tried as well. */
static word random_word(void)
{
    word x = next();
    uint32_t r;
#if BITS > 32
    x = x << 32 | next();
#endif
    x &= TOP;
    r = next();
    if (r & 1)
        x >>= (r >> 1) % BITS;
    return x;
}
#endif

static void check_all(void)
{
    uint32_t i, n;
#if BITS <= 16
    for (i = 0; i <= TOP; i++)
        check((word)i);
    n = (uint32_t)TOP + 1;
#else
    for (i = 0; i < N_EXTREMES; i++)
        check(EXTREMES[i]);
    for (i = 0; i < SAMPLES; i++)
        check(random_word());
    n = N_EXTREMES + SAMPLES;
#endif
    put_str("checked ");
    put_hex32(n, 8);
    chip_putc(' ');
    put_hex32(bad_div, 8);
    chip_putc(' ');
    put_hex32(bad_mod, 8);
    chip_putc('\n');
}
#endif

#ifndef NO_TIMING
typedef word (*unary)(word);

static volatile word sink;

/* One function for every callee, never cloned, so that the code around the
 * call, and so its count, is the same for each; the identity's sum is that
 * overhead, which the host subtracts. */
__attribute__((noinline, noclone)) static uint32_t time_calls(unary f, int *wrapped)
{
    uint32_t sum = 0;
    int i;
    for (i = 0; i < N_TIMING; i++) {
        word x = TIMING[i], y;
        uint32_t t0, t1;
        count_start();
        t0 = count_read();
        y = f(x);
        t1 = count_read();
        if (count_wrapped())
            *wrapped = 1;
        sink = y;
        sum += t1 - t0;
    }
    return sum;
}

static const struct {
    const char *name;
    unary f;
} timed[] = {
    {"identity", identity}, {"ccdiv", cc_div}, {"sddiv", sd_div},
    {"ccmod", cc_mod}, {"sdmod", sd_mod},
};

static void time_all(void)
{
    unsigned i;
    for (i = 0; i < sizeof timed / sizeof timed[0]; i++) {
        int wrapped = 0;
        uint32_t sum = time_calls(timed[i].f, &wrapped);
        put_str("time ");
        put_str(timed[i].name);
        chip_putc(' ');
        put_hex32(sum, 8);
        if (wrapped)
            put_str(" wrapped");
        chip_putc('\n');
    }
}
#endif

int main(void)
{
    int failed = 0;
    chip_init();
#ifndef NO_CHECK
    check_all();
    failed = bad_div || bad_mod;
#endif
#ifndef NO_TIMING
    time_all();
#endif
    put_str("end\n");
    chip_stop(failed);
    return 0;
}
