#!/usr/bin/env python3
"""Writes tests/fixtures/RF67QA/report.qa, the document the filter check reads: 120 blocks, so that the
directory is read through three windows of records, with attributes set by block flags and in mid-block, indents,
alignment, line spacing, fonts and page breaks."""
import pathlib
import struct


def code(c):
    return bytes([0xFF, c])


def blocks():
    out = []
    for i in range(120):
        text = b"Block %d: " % i
        flags = 0x01 if i % 7 == 0 else 0x20 if i % 11 == 0 else 0
        left, right = i % 4, i % 3
        if i % 5 == 0:
            text += code(0x80) + b"bold from here" + code(1) + b"still bold" + code(0x90) + code(1)
        elif i % 5 == 1:
            text += code(0x21) + bytes([3, 6]) + b"   indented" + code(0x22) + b"\x05x" + code(1)
        elif i % 5 == 2:
            text += code(0x41) + b"  centred" + code(1) + code(0x24) + b"2x" + b"double" + code(1)
        elif i % 5 == 3:
            text += code(0x81) + b"underlined " + code(0x89) + b"font 2" + code(0x88) + code(0x91) + code(1)
        else:
            text += code(0x42) + b"right" + code(4) + b"hyphen " + code(0x40) + code(0x24) + b"1x" + code(1)
        out.append((left, right, flags, text))
    return out


def document():
    bs = blocks()
    head = bytearray(b"TBWP" + bytes(34))  # a real file begins with TBWP and a zero byte
    offset = len(bs) * 11
    for left, right, flags, text in bs:
        head += struct.pack("<HBBHIB", 0, left, right, len(text), offset, flags)
        offset += len(text)
    body = head + b"".join(text for _, _, _, text in bs)
    a = len(body)
    body[27:35] = struct.pack("<II", a, 0)
    tail = struct.pack("<IHHH", 0, 85, 10, 10) + bytes(16) + struct.pack("<H", 1000)
    tail += bytes(339 - len(tail)) + struct.pack("<HHI", 0, 0, len(bs))
    return bytes(body + tail)


if __name__ == "__main__":
    root = pathlib.Path(__file__).resolve().parents[4]
    (root / "tests/fixtures/RF67QA").mkdir(parents=True, exist_ok=True)
    (root / "tests/fixtures/RF67QA/report.qa").write_bytes(document())
