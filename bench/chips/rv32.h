/* RV32I / RV32E side of the guest on qemu's virt board: text through the
 * 16550 UART, retired instructions from the minstret CSR, and a stop through
 * the SiFive test device, which ends qemu with a status. qemu counts
 * instret exactly only under -icount shift=0 (without it the CSR reads host
 * ticks); a CSR read there ends the translation block, so the count is
 * taken at that very instruction. */
#define ROM

#define UART_THR ((volatile uint8_t *)0x10000000)
#define UART_LSR ((volatile uint8_t *)0x10000005)
#define TEST_DEVICE ((volatile uint32_t *)0x00100000)

static inline void chip_init(void)
{
}

static inline void chip_putc(char c)
{
    while (!(*UART_LSR & 0x20))
        ;
    *UART_THR = (uint8_t)c;
}

static inline void chip_stop(int failed)
{
    *TEST_DEVICE = failed ? 0x13333 : 0x5555;
    for (;;)
        ;
}

static inline void count_start(void)
{
}

static inline uint32_t count_read(void)
{
    uint32_t n;
    __asm__ volatile("csrr %0, minstret" : "=r"(n));
    return n;
}

static inline int count_wrapped(void)
{
    return 0;
}
