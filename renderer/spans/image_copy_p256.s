@ Image span, opaque: every texel of an 8-bit palettised image is copied through its palette
@ entry (set 0x3000242).
        .include "texture_span.inc"

        .text
        .arm
image_copy_p256:
        span_setup
loop:
        fetch_p256
        entry_to_r5g6b5
        strh    r0, [r2]
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_P256X8R8G8B8
