#!/usr/bin/env python3
"""Writes the documents the filter check reads in tests/fixtures/RF67PFS/, one for each way of ending lines:
wrapped lines (PFS: Write), coded lines (Professional Write), form-feed lines and flagged lines (First Choice);
each with attributes, commands, indented paragraphs and header and footer lines."""
import pathlib
import struct


def put(buf, at, data):
    if len(buf) < at + len(data):
        buf.extend(b"\0" * (at + len(data) - len(buf)))
    buf[at:at + len(data)] = data


def write_file(signature, version, text, left=4, right=64):
    buf = bytearray(1024)
    put(buf, 640, b"\x06" + signature)
    put(buf, 649, version)
    put(buf, 10, struct.pack("<HH", left + 1, right + 1))
    put(buf, 16, b"\x0f\x00\x10\x00\x0f\x00")
    put(buf, 172, struct.pack("<HHH", 10, 20, 30))
    put(buf, 328, b"\x0eQuarterly news")
    put(buf, 402, b"\x0bSecond line")
    put(buf, 558, b"\x04Page")
    put(buf, 822, struct.pack("<HH", 2, 0))
    put(buf, 828, b"\x02\0\x01")
    return bytes(buf) + b"\x0c\x07\x04\x01\x05\x41" + text


def gerbil_file(version, text):
    buf = bytearray(512)
    put(buf, 0, struct.pack("<HH", 5, 66))
    put(buf, 8, b"\x0cGERBILDOC" + version)
    put(buf, 28, b"\x05Title")
    put(buf, 110, b"\x08Subtitle")
    put(buf, 274, b"\x06Footer")
    put(buf, 356, b"CR")
    put(buf, 359, b"U ")
    put(buf, 363, b"BU")
    put(buf, 366, b"\x01" * 4 + b"\0" * 6 + b"\x01" if version == b"1" else b"\x11\x01")
    return bytes(buf) + text


def paragraphs(end, wrap):
    out = b""
    for i in range(8):
        out += b"   Paragraph %d has \xe2\x02old and \xf5\x01nderlined words and it runs on and" % i + wrap
        out += b"over a second line, then a *N* page break and a third line," + wrap
        out += b"an \xe9\x04talic word and an\xffend." + end
    return out


def main():
    folder = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF67PFS"
    wrapped = b"\r" + paragraphs(b"\r\r", b" \r") + b"\r*JUSTIFY YES* closing.\r\x0e"
    (folder / "letter.pfs").write_bytes(write_file(b"WRD PC", b"1", wrapped))
    coded = b""
    for i in range(6):
        coded += b"\x00  Coded line %d runs \xe2\x02old\x07\x04\x01\x03\x41 on" % i + b"\x01and ends.\x03double.\x02"
        coded += b"\x02kept\x02\x00dropped\x01"
    (folder / "report.pw").write_bytes(write_file(b"TYPE 3", b"1", coded + b"\x01\x0e"))
    formfeed = paragraphs(b"\r\x0c", b" \r") + b"\x0e"
    (folder / "memo.fc").write_bytes(gerbil_file(b"1", formfeed))
    flagged = b"\x0c...[   T     T       ]\r"
    for i in range(8):
        flagged += b"\x00   Flagged line %d with \xe2\x02old text runs \r" % i
        flagged += b"\x40\x01on and ends.\r"
    flagged += b"\x08page\r\x40\x01After the page break.\r\x0e"
    (folder / "notes.fc").write_bytes(gerbil_file(b"3", flagged))


if __name__ == "__main__":
    main()
