#!/usr/bin/env python3
"""Writes a few small DPX seeds (8 control bytes, then the file) for fuzz_convert."""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name, endian, magic, w, h, control in [
    ("be_4x4", ">", b"SDPX", 4, 4, bytes([0, 0, 0, 0, 0, 0, 0, 0])),
    ("le_5x3_yuv420", "<", b"XPDS", 5, 3, bytes([1, 1, 0, 1, 0, 1, 0, 0])),
    ("be_6x6_crop", ">", b"SDPX", 6, 6, bytes([6, 1, 0, 1, 0, 2, 0, 0])),
]:
    offset = 800
    header = bytearray(offset)
    header[0:4] = magic
    header[4:8] = struct.pack(endian + "I", offset)
    header[772:780] = struct.pack(endian + "II", w, h)
    pixels = b"".join(struct.pack(endian + "I", (i * 2654435761) & 0xFFFFFFFF) for i in range(w * h))
    (out / name).write_bytes(control + bytes(header) + pixels)
