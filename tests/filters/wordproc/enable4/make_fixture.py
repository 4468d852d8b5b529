#!/usr/bin/env python3
"""Writes tests/fixtures/RF70EN4/report.en4, the document the filter check reads: a font list, two rulers with
different stops and a numbering ruler, font, attribute and strike-out escapes, keywords, repeats, format lines
for spacing and page breaks, and wrapped, short and hard-return lines."""
import pathlib
import struct

HARD, WRAP = 0x04, 0x10


def record(flags1, flags2, body):
    return struct.pack("<HBB", len(body), flags1, flags2) + body


def line(text, flags1=HARD, flags2=0, attributes=0x10):
    return record(flags1, flags2, bytes([attributes]) + text)


def ruler(characters, kind=0):
    return record(0x08, 0, struct.pack("<H", len(characters)) + characters + b"\0\0" + bytes([kind]))


def format_line(text, a, b):
    return record(0xC0, 0x48, struct.pack("<H", len(text) - 1) + text + bytes([a, b]))


def font_list(fonts):
    body = struct.pack("<HBHH", 0, 9, 0, len(fonts))
    for font_id, twips in fonts:
        body += struct.pack("<HHH", font_id, 0, twips) + b"\0" * 7
    return record(0x80, 0, body)


def document():
    out = b"\x81\xcd\xab\x10\x00\x41" + b"\0" * 10
    out += font_list([(3, 240), (7, 200), (9, 360)])
    out += ruler(b"L   T   ^   N        J")
    out += line(b"\xf8\xe6\x02Quarterly report\xf8\xe6\x00")
    out += format_line(b"Line spacing: 1.5", 6, 0x0D)
    for i in range(8):
        out += line(b"Paragraph %d has \xf8\x04bold\xf8\x10 and \xf8\xfd\x04Ostruck\xf8\xfd\x04O words, a\ttab and "
                    b"a font \xf8\xe6\x01change " % i, 0, WRAP)
        out += line(b"that runs on \xf8\xe6\x00into the next line and ends here.")
    out += ruler(b"  L  T     T    X,   \xf4\x04T  R")
    out += line(b"Under the second ruler,\t%date and %time, \xf4\x03-\xf5\x02 spaced.")
    out += format_line(b"Line spacing: 2 ", 6, 0x0D)
    out += line(b"Double spaced, %linkend and %zzz.")
    out += format_line(b"break", 0x0A, 0x0A)
    out += ruler(b"L  1  \xf4\x03T J")
    out += line(b"\t# Numbered item one.")
    out += line(b"\t\t# Numbered item two.")
    out += ruler(b"L", 21)
    for i in range(6):
        out += line(b"Closing paragraph %d with a hard\x07space and a hard\xc4hyphen." % i)
        out += record(0, 0, b"")
    return out + b"\xff\xff\0\0"


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF70EN4" / "report.en4"
    target.write_bytes(document())
