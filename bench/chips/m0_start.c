/* Start of the Cortex-M0 guest on qemu's microbit: the vector table, the copy
 * of .data and clearing of .bss, semihosting for text and the stop, and the
 * marker whose entries the host counts between. */
#include <stdint.h>

extern uint32_t __stack_top, __data_start, __data_end, __data_load;
extern uint32_t __bss_start, __bss_end;
int main(void);
void chip_stop(int failed);
void m0_reset(void);

static int semihost(int op, const void *arg)
{
    register int r0 __asm__("r0") = op;
    register const void *r1 __asm__("r1") = arg;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

void chip_putc(char c)
{
    semihost(0x03, &c); /* SYS_WRITEC */
}

/* SYS_EXIT: ApplicationExit ends qemu with status 0, RunTimeErrorUnknown
 * with 1. */
void chip_stop(int failed)
{
    semihost(0x18, (const void *)(failed ? 0x20023 : 0x20026));
    for (;;)
        ;
}

__attribute__((noinline)) uint32_t bench_mark(void)
{
    return 0;
}

void m0_reset(void)
{
    uint32_t *from = &__data_load, *to = &__data_start;
    while (to < &__data_end)
        *to++ = *from++;
    for (to = &__bss_start; to < &__bss_end;)
        *to++ = 0;
    chip_stop(main());
}

static void fault(void)
{
    const char *s = "fault\n";
    while (*s)
        chip_putc(*s++);
    chip_stop(1);
}

__attribute__((section(".vectors"), used)) static const void *const vectors[4] = {
    &__stack_top, (const void *)m0_reset, (const void *)fault, (const void *)fault,
};
