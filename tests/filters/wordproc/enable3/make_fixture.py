#!/usr/bin/env python3
"""Writes tests/fixtures/RF67ENW/report.en3, the document the filter check reads: rulers in and out of force,
line heads and continuations that join and end paragraphs, attribute escapes, repeats and indents, a header, a
note, a page break, a block, and wide records."""
import pathlib

JOINS, ENDS, MARKED = 0x02, 0x04, 0x10


def full(flags, text):
    return bytes([flags, 0xFF, len(text)]) + text


def more(text):
    return bytes([len(text)]) + text


def marked(flags, text, mark):
    trailer = b"\0" * 10 + bytes([mark])
    return bytes([flags, 0xFF, 1 + len(text) + len(trailer), len(text)]) + text + trailer


def ruler(characters, mark=0):
    return marked(0x08, b" " + characters, mark)


def document():
    out = b"\x81\xcd\xab\x08\x00\x03\0\0"
    out += ruler(b"  L  T  N  \xf4\x05^  T          J")
    out += full(ENDS, b"\xf8\x04Quarterly report\xf8\x00")
    out += marked(MARKED, b"", 1) + full(ENDS, b"Page header") + marked(MARKED, b"", 1)
    for i in range(8):
        out += full(JOINS, b"Paragraph %d has \xf8\x44bold underlined\xf8\x00 words, " % i)
        out += more(b"a\ttab, \xf4\x03-\xf4\x01\x09repeats ")
        out += full(ENDS, b"and an \xf8\xd3index\xf8\xd3 here.")
    out += ruler(b"L    T    T", 1)
    out += full(ENDS, b"After a ruler out of force.")
    out += marked(MARKED, b"", 3) + full(ENDS, b"The note's text.") + marked(MARKED, b"", 3)
    out += b"\x01\xff\x05block"
    out += marked(MARKED, b"", 10)
    out += ruler(b"   L    T    R")
    out += full(0x20, b"A wide record's text.")
    for i in range(6):
        out += full(ENDS, b"\xf5\x04Closing paragraph %d, indented." % i)
        out += bytes([0])
    return out + b"\x04\xff\xff\xff"


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF67ENW" / "report.en3"
    target.write_bytes(document())
