@ Image span with constant alpha and the colour key: R5G6B5 texels other than 0xF81F are
@ blended over the target by the alpha byte of parameter 96, per 8-bit channel as
@ (s * a + d * (255 - a)) >> 8 and packed by truncation (set 0x300038B).
        .include "texture_span.inc"

        .text
        .arm
image_alpha_keyed_r5g6b5:
        span_setup
        load_alpha
loop:
        fetch_r5g6b5
        test_r5g6b5_key
        beq     next
        and     r9, r12, #0xF800        @ red, widened by its top bits
        mov     r9, r9, lsr #8
        orr     r9, r9, r9, lsr #5
        and     r10, r12, #0x7E0        @ green
        mov     r10, r10, lsr #3
        orr     r10, r10, r10, lsr #5
        and     r11, r12, #0x1F         @ blue
        mov     r11, r11, lsl #3
        orr     r11, r11, r11, lsr #5
        blend_store
next:
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_R5G6B5
