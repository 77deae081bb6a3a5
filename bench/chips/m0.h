/* Cortex-M0 side of the guest on qemu's microbit: text and the stop through
 * semihosting (m0_start.c). The M0 has no cycle or instruction counter, so
 * count_read() calls bench_mark(): the host runs qemu with one instruction
 * per translation block and an exec trace, and counts the instructions
 * between two entries of bench_mark. */
#define ROM

void chip_putc(char c);
void chip_stop(int failed);
uint32_t bench_mark(void);

static inline void chip_init(void)
{
}

static inline void count_start(void)
{
}

static inline uint32_t count_read(void)
{
    return bench_mark();
}

static inline int count_wrapped(void)
{
    return 0;
}
