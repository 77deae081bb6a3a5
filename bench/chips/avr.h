/* AVR side of the guest under simavr: text through the USART (simavr prints
 * each line it receives), CPU cycles from Timer1 running at the CPU clock
 * (prescaler 1), and a stop that simavr ends on: sleep with interrupts off. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

/* Tables stay in flash: the at90usb162 has 512 bytes of RAM. */
#define ROM __flash

#ifdef UDR0 /* atmega328p: USART0 */
#define CHIP_UDR UDR0
#define CHIP_UCSRA UCSR0A
#define CHIP_UCSRB UCSR0B
#define CHIP_UDRE UDRE0
#define CHIP_TXEN TXEN0
#else /* at90usb162: USART1 */
#define CHIP_UDR UDR1
#define CHIP_UCSRA UCSR1A
#define CHIP_UCSRB UCSR1B
#define CHIP_UDRE UDRE1
#define CHIP_TXEN TXEN1
#endif

static inline void chip_init(void)
{
    CHIP_UCSRB = 1 << CHIP_TXEN;
    TCCR1A = 0;
    TCCR1B = 1 << CS10;
}

static inline void chip_putc(char c)
{
    while (!(CHIP_UCSRA & (1 << CHIP_UDRE)))
        ;
    CHIP_UDR = c;
}

/* simavr's exit status says nothing; the host reads the printed counts. */
static inline void chip_stop(int failed)
{
    (void)failed;
    cli();
    sleep_cpu();
}

/* The timer restarts at 0 before each call, so a call of fewer than 65536
 * cycles reads exactly; a longer one sets TOV1 and is reported. */
static inline void count_start(void)
{
    TCNT1 = 0;
    TIFR1 = 1 << TOV1;
}

static inline uint32_t count_read(void)
{
    return TCNT1;
}

static inline int count_wrapped(void)
{
    return TIFR1 & (1 << TOV1);
}
