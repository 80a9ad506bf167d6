@ Flat fill of one span into an R5G6B5 colour plane.
@ Called as (context, x left, x right) with 16.16 positions, as plane-equation spans are.
@ Columns c0 = (x left + 0x7FFF) >> 16 raised to the clip start, c1 = (x right + 0x8000) >> 16
@ lowered to the clip end; pixels c0 .. c1 - 1 get the context's colour packed as
@ (R >> 3) << 11 | (G >> 2) << 5 | B >> 3. No depth.
@ Stores align to a word, then go 16 pixels per STM, then pairs, then a last pixel.
        .include "context.inc"

        .text
        .arm
flat_fill_r5g6b5:
        stmdb   sp!, {r4-r11, lr}
        add     r1, r1, #0x7F00
        add     r1, r1, #0xFF
        mov     r1, r1, asr #16
        add     r2, r2, #0x8000
        mov     r2, r2, asr #16
        ldr     r3, [r0, #CTX_CLIP_X0]
        cmp     r1, r3
        movlt   r1, r3
        ldr     r3, [r0, #CTX_CLIP_X1]
        cmp     r2, r3
        movgt   r2, r3
        subs    r2, r2, r1              @ pixel count
        ble     done

        ldr     r3, [r0, #CTX_COLOR_R]
        ldr     r4, [r0, #CTX_COLOR_G]
        ldr     r5, [r0, #CTX_COLOR_B]
        mov     r3, r3, lsr #3
        mov     r3, r3, lsl #11
        mov     r4, r4, lsr #2
        orr     r3, r3, r4, lsl #5
        orr     r3, r3, r5, lsr #3
        orr     r3, r3, r3, lsl #16     @ two pixels per word

        ldr     r4, [r0, #CTX_COLOR_ROW]
        add     r4, r4, r1, lsl #1
        tst     r4, #2
        strneh  r3, [r4], #2
        subne   r2, r2, #1

        mov     r5, r3
        mov     r6, r3
        mov     r7, r3
        mov     r8, r3
        mov     r9, r3
        mov     r10, r3
        mov     r11, r3
        subs    r2, r2, #16
        blt     pairs
blocks:
        stmia   r4!, {r3, r5-r11}
        subs    r2, r2, #16
        bge     blocks
pairs:
        adds    r2, r2, #14             @ back from -16 .. -1, less one pair
        blt     last
pair_loop:
        str     r3, [r4], #4
        subs    r2, r2, #2
        bge     pair_loop
last:
        tst     r2, #1                  @ -1: one pixel left, -2: none
        strneh  r3, [r4]
done:
        ldmia   sp!, {r4-r11, lr}
        bx      lr

        param 0, TeskFormat_R5G6B5      @ destination format
        param 2, 0
        param 5, 0
        param 31, -1                    @ no perspective attribute
        param 37, 0                     @ attributes
        param 38, 0                     @ extra row values
        param 42, 4                     @ plane-equation rasteriser
        param 91, 0                     @ no source texture
        param 115, 2
