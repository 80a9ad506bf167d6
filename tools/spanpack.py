#!/usr/bin/env python3
"""Assembles a span-routine source and packs it into a SpanRoutine record.

A record is 740 little-endian words: word 0 reserved (0), words 1-608 the code of the .text
section, words 609-739 the 131 parameter words of the .span_params section. Everything not
given is 0. The source must define nothing else: no data sections, no relocations.

usage: spanpack.py --as AS --objcopy OBJCOPY --readelf READELF -I DIR source.s output.span
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

WORDS = 740
CODE_WORDS = 608
PARAM_WORDS = 131


def fail(message):
    sys.stderr.write("spanpack: %s\n" % message)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--as", dest="assembler", default="arm-none-eabi-as")
    parser.add_argument("--objcopy", default="arm-none-eabi-objcopy")
    parser.add_argument("--readelf", default="arm-none-eabi-readelf")
    parser.add_argument("-I", dest="include", action="append", default=[])
    parser.add_argument("source")
    parser.add_argument("output")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, "routine.o")
        command = [args.assembler, "-march=armv4t", "-mfloat-abi=soft", "-EL"]
        for directory in args.include:
            command += ["-I", directory]
        subprocess.run(command + ["-o", obj, args.source], check=True)

        sections = subprocess.run([args.readelf, "-S", "-W", obj], check=True,
                                  capture_output=True, text=True).stdout
        for line in sections.splitlines():
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+\S+\s+\S+\s+([0-9a-f]+)", line)
            if match and match.group(1) in (".data", ".bss") and int(match.group(2), 16):
                fail("%s: the routine may not define %s" % (args.source, match.group(1)))
        # BX in v4T objects carries an R_ARM_V4BX marker; any other relocation is a reference
        # the record cannot hold.
        relocations = subprocess.run([args.readelf, "-r", "-W", obj], check=True,
                                     capture_output=True, text=True).stdout
        for line in relocations.splitlines():
            match = re.match(r"\s*[0-9a-f]{8}\s+[0-9a-f]{8}\s+(\S+)", line)
            if match and match.group(1) != "R_ARM_V4BX":
                fail("%s: relocation %s" % (args.source, match.group(1)))

        parts = {}
        for section in (".text", ".span_params"):
            out = os.path.join(tmp, section.strip(".") + ".bin")
            subprocess.run([args.objcopy, "-O", "binary", "-j", section, obj, out], check=True)
            with open(out, "rb") as f:
                parts[section] = f.read()

    code, params = parts[".text"], parts[".span_params"]
    if len(code) == 0 or len(code) % 4:
        fail("%s: code of %d bytes" % (args.source, len(code)))
    if len(code) > CODE_WORDS * 4:
        fail("%s: %d code words, at most %d" % (args.source, len(code) // 4, CODE_WORDS))
    if len(params) > PARAM_WORDS * 4:
        fail("%s: parameters past word %d" % (args.source, PARAM_WORDS))

    record = bytearray(WORDS * 4)
    record[4:4 + len(code)] = code
    start = (1 + CODE_WORDS) * 4
    record[start:start + len(params)] = params
    with open(args.output, "wb") as f:
        f.write(bytes(record))


if __name__ == "__main__":
    main()
