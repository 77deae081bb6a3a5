/* Entry of the RV32 guests (qemu virt, -bios none, machine mode): a trap
 * handler that stops qemu with a failure, the stack, a cleared .bss, main. */
    .section .text.start
    .globl _start
_start:
    la sp, __stack_top
    la t0, trap
    csrw mtvec, t0
    la t0, __bss_start
    la t1, __bss_end
1:  bgeu t0, t1, 2f
    sw zero, 0(t0)
    addi t0, t0, 4
    j 1b
2:  call main
3:  j 3b

    .balign 4
trap:
    li t0, 0x00100000
    li t1, 0x23333
    sw t1, 0(t0)
4:  j 4b
