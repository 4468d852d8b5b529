#!/usr/bin/env python3
"""Writes tests/fixtures/RF70MANU/report.ms, the document the filter check reads: level formats that justify,
indent and set tabs, a named format, a header, outline levels with extra indents, attribute codes, notes and
escapes, in version 2 text runs."""
import pathlib


def run(text):
    return b"T" + text + b"\0\r\n"


def document():
    out = b"*R2\r\n"
    out += b"F0TJ3\r\nF0TT10,20R30C,40D\r\nF0TL0120\r\nF1HJ2\r\nF1HF2\r\nFI03\r\nF2I-01\r\nF3TI2\r\n"
    out += b"P4HB\r\n" + run(b"Quarterly report header")
    out += b"FNquote\0BFJ2\r\nBFI2\r\nBFT05,15R\r\nFNwide\0BFL0200\r\nFN\0\r\n"
    out += b"*B1\r\n"
    out += b"S\r\n" + run(b"Quarterly report")
    for i in range(8):
        out += b"CFI1\r\n" + run(b"Paragraph %d has \x12\x01\x00bold\x12\x00\x00 and \x12\x04\x02italic underlined"
                                  b"\x12\x00\x00 words,\x10\0\0a tab\x1dand a second paragraph." % i)
        out += b"+\r\n" if i % 3 == 0 else b"-\r\n"
    out += b"BGquote\0\r\n" + run(b"A quoted paragraph with its own stops.")
    out += b"BGwide\0\r\nCW00\r\n" + run(b"Wide spacing that holds\x1dover two paragraphs.")
    out += run(b"A note\x1301 \r\n" + run(b"The note's own text.") + b"T\x13) follows, and \x1305 hidden\x13) text.")
    for i in range(6):
        out += run(b"Closing paragraph %d with a hard\x1espace and an optional\x1fhyphen." % i)
    return out + b"*E\r\n"


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF70MANU" / "report.ms"
    target.write_bytes(document())
