@ Start-up and thread switching for the device (ARMv4T, ARM state).

        .syntax unified
        .arm
        .text

@ The kernel starts a program with sp at argc, then argv[], a null, envp[].
        .global _start
        .type   _start, %function
_start:
        mov     fp, #0
        mov     lr, #0
        ldr     r0, [sp]
        add     r1, sp, #4
        add     r2, r1, r0, lsl #2
        add     r2, r2, #4
        bic     sp, sp, #7
        bl      gp2xStartProgram
1:      b       1b
        .size   _start, . - _start

@ void gp2xSwitchContext(Gp2xContext* from, const Gp2xContext* to)
@ Saves what a call must preserve (r4-r11, sp, lr) in *from and takes up
@ *to where it left off.
        .global gp2xSwitchContext
        .type   gp2xSwitchContext, %function
gp2xSwitchContext:
        stmia   r0, {r4-r11, sp, lr}
        ldmia   r1, {r4-r11, sp, lr}
        bx      lr
        .size   gp2xSwitchContext, . - gp2xSwitchContext

@ A new thread's first switch lands here with its record in r4.
        .global gp2xThreadEntry
        .type   gp2xThreadEntry, %function
gp2xThreadEntry:
        mov     r0, r4
        bl      gp2xRunThread
1:      b       1b
        .size   gp2xThreadEntry, . - gp2xThreadEntry

@ Where a signal handler returns to: the kernel's sigreturn undoes the frame.
        .global gp2xSignalReturn
        .type   gp2xSignalReturn, %function
gp2xSignalReturn:
        swi     0x900000 + 119
        .size   gp2xSignalReturn, . - gp2xSignalReturn

        .section .note.GNU-stack, "", %progbits
