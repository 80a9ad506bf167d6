@ Image span with the colour key: 8-bit palettised texels whose entry is not 0xFF00FF in its
@ low 24 bits are copied (set 0x30001A9).
        .include "texture_span.inc"

        .text
        .arm
image_keyed_p256:
        span_setup
loop:
        fetch_p256
        test_entry_key
        beq     next
        entry_to_r5g6b5
        strh    r0, [r2]
next:
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_P256X8R8G8B8
