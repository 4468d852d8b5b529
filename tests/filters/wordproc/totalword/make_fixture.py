#!/usr/bin/env python3
"""Writes tests/fixtures/RF70TW/report.tw, the document the filter check reads: a header line, attributes,
joined lines, escapes for an indent and a font, dot commands, three layout switches (the last to a layout with
no entry) and the layout block behind the end mark."""
import pathlib

END = b"\x14\r\n"


def document():
    out = bytearray(b"..HEAD1EC Quarterly report\r\n")
    out += b"Title of the report" + END
    for i in range(6):
        out += b"\x12Bold %d\x12 text with \x1funderlined\x1f, \x1cstruck\x1c and a\ttab." % i + END
        out += b"A line that wraps\r\nand goes on with x\x182\x18 and H\x192\x19O." + END
    out += b"..LAYOUT002\r\n"
    for i in range(4):
        out += b"Second layout\t\x08\x04\x03\x08indented %d, \x08\x05\x02\x03\x05\x08font 3." % i + END
    out += b"..PAGE\r\n"
    out += b"   Three blanks lead this line." + END
    out += b"..LAYOUT003\r\n"
    for i in range(4):
        out += b"Layout three keeps the spacing %d." % i + END
    out += b"\n"  # an empty paragraph
    out += b"The end." + END
    out += b"..LYT ++\r\n"
    # The file is kept in records of 128 bytes: an end mark and the layout record, padded with end marks, then
    # the version (3) and the layout block, padded with zeros.
    out += b"\x1a\x1aLAYOUT 000\r\n"
    out += b"\x1a" * (-len(out) % 128)
    out += b"\0\0\x03+++LIFETREE\r\n"
    out += b"LYT 001;MR\\0B;#05;/41;+14;.1E;\rFJt;BL12;TS2;\r"
    out += b"LYT 002;MR\\0F;/3C;<28;!32;\rFJf;RP1;\r"
    out += b"\0" * (-len(out) % 128)
    return bytes(out)


if __name__ == "__main__":
    root = pathlib.Path(__file__).resolve().parents[4]
    (root / "tests/fixtures/RF70TW").mkdir(parents=True, exist_ok=True)
    (root / "tests/fixtures/RF70TW/report.tw").write_bytes(document())
