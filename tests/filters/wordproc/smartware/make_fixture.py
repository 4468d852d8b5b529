#!/usr/bin/env python3
"""Writes tests/fixtures/RF67SMT/report.sw, the document the filter check reads: a font table, a page record
with header and footer text, paragraph formats, rulers, bold and fonted runs, tabs, a column record, a counted
text block with its % codes, and the end code."""
import pathlib
import struct


def font(font_id, height, style, name):
    body = b"\0" + bytes([font_id]) + b"\0" * 4 + struct.pack("<HHH", height, style, 0) + b"\0" * 10 + name + b"\0"
    return b"\xe2" + struct.pack("<H", len(body)) + body


def ruler(stops):
    body = b"".join(bytes([kind]) + struct.pack("<H", twips) for kind, twips in stops)
    return b"\xe7" + struct.pack("<H", len(body)) + body


def fmt(first, left, right, align, spacing):
    return b"\xf4" + struct.pack("<hHHH", first, 0, left, right) + bytes([align, spacing])


def header():
    """200 bytes that open with the signature and whose check word makes the words from 32 to 132 add up to zero, as identification asks."""
    buf = bytearray(b"h" * 200)
    buf[0:4] = b"\x53\x04\x02\x01"
    buf[4:10] = struct.pack("<HHH", 100, 0, 0)
    total = sum(struct.unpack("<50H", bytes(buf[32:132])))
    buf[8:10] = struct.pack("<H", (-total) & 0xFFFF)
    return bytes(buf)


def document():
    out = header() + b"\xda\x01\x00"
    out += font(1, 120, 0, b"Courier") + font(2, 240, 0x0400, b"Swiss") + font(3, 100, 0, b"\x02")
    out += b"\xf2\x00" + struct.pack("<H", 16) + b"Quarterly news\xe4\0" + struct.pack("<H", 5) + b"page\0"
    out += struct.pack("<H", 0)
    out += fmt(0, 1440, 10080, 3, 2) + b"\xf1\x02Report title\0"
    out += fmt(720, 1440, 10080, 1, 2) + ruler([(1, 2880), (2, 5760), (1, 8640)])
    for i in range(8):
        out += b"Paragraph %d\xe4has\xe4\xf1\x21bold\xf1\x01\xe4and\xe4a\xfatab\xe4with\xe4\xf1\x03small" % i
        out += b"\xf1\x01\xe4text.\0"
    out += fmt(0, 720, 11520, 0, 3) + b"Justified\xe4wide\xe4paragraph\xe8s.\0"
    out += ruler([(2, 4320)]) + b"Under\xe4a\xe4new\xe4ruler\xfa12.5\0"
    out += b"\xf7\0\0\0" + struct.pack("<H", 18) + b"Block %D and %[2B]x\0"
    out += b"\xea"
    for i in range(6):
        out += b"Closing\xe4paragraph\xe4%d\xe4with\xff\x82\xe4and\xe4\x20hard\xe4space.\0" % i
    return out + b"\xee"


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF67SMT" / "report.sw"
    target.write_bytes(document())
