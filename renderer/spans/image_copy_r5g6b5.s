@ Image span, opaque: every texel of an R5G6B5 image is copied (set 0x3000242).
        .include "texture_span.inc"

        .text
        .arm
image_copy_r5g6b5:
        span_setup
loop:
        fetch_r5g6b5
        strh    r12, [r2]
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_R5G6B5
