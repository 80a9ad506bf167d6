@ Image span with constant alpha and the colour key: 8-bit palettised texels whose entry is not
@ the key are blended over the target by the alpha byte of parameter 96, per 8-bit channel as
@ (s * a + d * (255 - a)) >> 8 and packed by truncation (set 0x300038B).
        .include "texture_span.inc"

        .text
        .arm
image_alpha_keyed_p256:
        span_setup
        load_alpha
loop:
        fetch_p256
        test_entry_key
        beq     next
        and     r9, r12, #0xFF0000
        mov     r9, r9, lsr #16
        and     r10, r12, #0xFF00
        mov     r10, r10, lsr #8
        and     r11, r12, #0xFF
        blend_store
next:
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_P256X8R8G8B8
