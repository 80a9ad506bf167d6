@ Image span with the colour key: R5G6B5 texels other than 0xF81F are copied (set 0x30001A9).
        .include "texture_span.inc"

        .text
        .arm
image_keyed_r5g6b5:
        span_setup
loop:
        fetch_r5g6b5
        test_r5g6b5_key
        strneh  r12, [r2]
        span_step
        bgt     loop
        span_return

        image_params TeskFormat_R5G6B5
