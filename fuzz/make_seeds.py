#!/usr/bin/env python3
"""Writes the seed corpora in tests/fuzz_corpus/. Each seed is an input the
fuzz target decodes, byte for byte, into one named case; see the order of the
reads in findtext_fuzz.cpp and scanfile_fuzz.cpp. Run it again after changing
that order."""
import os
import struct
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fuzz_corpus")


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def findtext(text_mode, wanted, long_text, pattern_mode, offset, length, flips, wild, near_miss, start_mode,
             raw_start, delta, text):
    out = bytes([text_mode]) + u32(wanted) + bytes([0 if long_text else 1])
    if long_text:
        out += bytes([0])
    out += bytes([pattern_mode]) + u16(offset)
    out += bytes([1, length])  # a short pattern
    out += (bytes([1]) + u32(flips)) if flips else bytes([0])
    out += (bytes([1]) + u32(wild)) if wild else bytes([0])
    out += bytes([near_miss, start_mode]) + u16(raw_start) + bytes([delta + 3])
    return out + text


def scanfile(pattern_length_mode, pattern_length_arg, size_bytes, start_delta, start_mode, start_arg, fill_mode,
             fill_byte, pattern_mode, placements, missing=False, material=b""):
    out = bytes([pattern_length_mode]) + pattern_length_arg + size_bytes + bytes([start_delta + 3, start_mode])
    out += start_arg + bytes([fill_mode, fill_byte, pattern_mode, 0, 0, len(placements)])
    for kind, where, flips in placements:
        out += bytes([kind]) + u16(where) + u16(flips) + bytes([0])
    return out + bytes([0 if missing else 1]) + material


def write(target, name, data):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


text = b"Open *.txt or *.TXT: the ?.TXT files {[z]} \xe1\xc1"
write("findtext_fuzz", "slice-found-from-start", findtext(1, 0, False, 0, 5, 5, 0, 0, 0, 0, 1, 0, text))
write("findtext_fuzz", "case-flipped-with-wildcards",
      findtext(1, 0, False, 0, 14, 5, 0x0000001C, 0x00000004, 0, 1, 0, 0, text))
write("findtext_fuzz", "near-miss-in-last-byte", findtext(1, 0, False, 0x11, 14, 5, 0, 0, 1, 0, 1, 0, text))
write("findtext_fuzz", "pattern-longer-than-rest", findtext(1, 0, False, 0, 40, 30, 0, 0, 0, 2, 0, 0, text))
write("findtext_fuzz", "longest-text-start-at-end",
      findtext(0, 0, True, 0, 0x7FFE, 1, 0, 0, 0, 2, 0, 0, b"*.TXT"))
write("findtext_fuzz", "brackets-are-not-letters", findtext(1, 0, False, 0x20, 37, 2, 0x00000003, 0, 0, 0, 1, 0, text))
write("findtext_fuzz", "high-bytes-are-not-letters", findtext(1, 0, False, 0x20, 43, 2, 0x00000003, 0, 0, 0, 1, 0, text))
write("findtext_fuzz", "start-below-one", findtext(1, 0, False, 2, 0, 3, 0, 0, 0, 0, 0xFFFF, 0, text))

# Pattern "*.TXT" (length mode 4: 1 + 4); size 4096 + n - 13 from blocks=1.
five = bytes([4])
write("scanfile_fuzz", "across-first-block-edge",
      scanfile(4, five, bytes([1, 1, 15]), 0, 5, b"", 0, ord("x"), 0, [(1, 4, 0x001C)]))
write("scanfile_fuzz", "last-bytes-of-first-block",
      scanfile(4, five, bytes([1, 1, 15]), 0, 5, b"", 0, ord("x"), 0, [(1, 2, 0)]))
write("scanfile_fuzz", "two-occurrences-start-two",
      scanfile(4, five, bytes([0, 20]), 2, 1, b"", 0, ord("-"), 0, [(0, 0, 0), (0, 7, 0x001C)]))
write("scanfile_fuzz", "where-the-third-block-begins",
      scanfile(4, five, bytes([2, 3, 20]), 0, 5, b"", 1, 0, 4, [(2 | 4, 6, 0)], material=b"*.TX*.tx?.TXT\x00\xff"))
write("scanfile_fuzz", "pattern-longer-than-a-block",
      scanfile(1, bytes([20]), bytes([0]) + u32(90), 0, 5, b"", 0, ord("a"), 2, [(3, 40, 0)]))
write("scanfile_fuzz", "empty-file-start-zero", scanfile(4, five, bytes([0, 0]), 0, 1, b"", 0, 0, 0, []))
write("scanfile_fuzz", "missing-file", scanfile(4, five, bytes([0, 9]), -3, 1, b"", 0, 0, 0, [], missing=True))
