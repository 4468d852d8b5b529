#!/usr/bin/env python3
"""Writes tests/fixtures/RF67LEG/report.leg, the document the filter check reads: two pages, each the story of
its own text stream, styles with sizes, weights, alignment, indents and tabs, a font table, and text blocks
holding attribute, size, font, alignment, style and group codes."""
import pathlib
import struct

ENTRY = 48


def stream(items):
    """The index, then the data area; an item is (content, text count, previous, next) or None."""
    index, data = b"", b""
    for item in items:
        if item is None:
            index += struct.pack("<HIHHHHH", 0, 0xFFFFFFFF, 0, 0, 0, 0, 0)
            continue
        content, text, previous, following = item
        index += struct.pack("<HIHHHHH", 0, len(data), len(content) + 8, 0, text, previous, following)
        data += bytes(8) + content
    return index, data


def layout(next_page, last, stream_number):
    rec = bytearray(92)
    struct.pack_into("<H", rec, 0, 2)  # page-setup item
    struct.pack_into("<H", rec, 6, 12239)  # page width - 1
    struct.pack_into("<H", rec, 10, 1)
    struct.pack_into("<H", rec, 18, 0xFFFF)
    struct.pack_into("<Hh", rec, 28, next_page, last)
    struct.pack_into("<h", rec, 34, -1)
    struct.pack_into("<HH", rec, 66, 0, stream_number)
    return bytes(rec)


def style(number, size, weight, lines, align, left, first, tabs):
    rec = bytearray(231)
    rec[0] = number
    struct.pack_into("<HBB", rec, 24, size, 12, 0)
    struct.pack_into("<HBBB", rec, 28, weight, lines, 0, number % 2)
    rec[56] = align << 4
    struct.pack_into("<HHHHH", rec, 60, 60, 120, left, 0, first)
    for i, (position, kind) in enumerate(tabs):
        struct.pack_into("<HBB", rec, 111 + 4 * i, position, kind, 0)
    return bytes(rec)


def blocks(chunks):
    items = [None]
    for i, chunk in enumerate(chunks):
        items.append((chunk, len(chunk), i, i + 2 if i + 1 < len(chunks) else 0))
    return items


def document():
    bold, plain = b"\x04\x01\x00\x00", b"\x04\xff\xff\x00"
    italic, upright = b"\x03\x02\x00", b"\x03\x00\x00"
    first = [b"\x1c\x03\x00\x00Quarterly report\x10\x1c\x04\x00\x00"]
    for i in range(12):
        first.append(b"Paragraph %d has " % i + bold + b"bold" + plain + b" and " + italic + b"italic" + upright
                     + b" words,\x0ea tab\x02\x50\x00\x00 and large\x02\x00\x00\x00 text.\x10")
    first.append(b"Hidden \x1e\x00\x00\x00notes \x19\x00\x00\x00\x00inside\x19\x00\x00\x00\x00\x1e\x00\x00\x00gone."
                 b"\x17\x03\x00Centred now\x17\x04\x00 and back.\x10\x1c\x03\x00\x00")
    first.append(b"Under\x06\x02\x00line\x06\x00\x00d, x\x05\x00\x00" b"2\x05\x81\x00, \x0d\x01\x00struck\x0d\x00\x00,"
                 b" hard\x0f\x02\x00space\x09hyphen\x12")
    second = [b"Second page story with \x01\x01\x00font one.\x10", b"", b"Last \x1c\x04\x00\x00 words.\x10"]
    setup = bytearray(87)
    struct.pack_into("<HxxH", setup, 10, 1440, 1440)
    styles = [None, None, (bytes(setup), 0, 0, 0),
              (style(3, 240, 700, 0, 3, 0, 0, []), 0, 0, 0),
              (style(4, 120, 400, 0x10, 2, 360, 360, [(720, 0x02), (2880, 0x13), (4320, 0)]), 0, 0, 0)]
    pool = b"Courier\0\0Times Roman\0"
    fonts = [None, (struct.pack("<HHH", 0, 8, 9), 0, 0, 0), (pool, 0, 0, 0)]
    pages = [None, (layout(2, 0, 3), 0, 0, 0), (layout(0, -1, 4), 0, 0, 0)]
    streams = [("PAGES.!LG", pages), ("FONTS.!LG", fonts), ("STYLES.!LG", styles),
               ("WORK0001.!LG", blocks(first)), ("WORK0002.!LG", blocks(second))]
    header = bytearray(512)
    header[0:11] = b"# VE # 4.00"
    struct.pack_into("<HH", header, 13, 512 - 15, ENTRY)
    struct.pack_into("<H", header, 19, 16)
    struct.pack_into("<HI", header, 48, 0, 1)
    struct.pack_into("<H", header, 104, 1)
    header[220] = 0
    struct.pack_into("<H", header, 225, 1)
    struct.pack_into("<H", header, 231, 2)
    header[271] = 4
    struct.pack_into("<H", header, 510, ENTRY * len(streams))
    directory, bodies = b"", b""
    at = 512 + ENTRY * len(streams)
    for name, items in streams:
        index, data = stream(items)
        entry = bytearray(ENTRY)
        entry[0:len(name)] = name.encode()
        struct.pack_into("<I", entry, 26, at + len(bodies))
        struct.pack_into("<I", entry, 34, len(data))
        struct.pack_into("<H", entry, 40, len(items))
        directory += entry
        bodies += index + data
    return bytes(header) + directory + bodies


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF67LEG" / "report.leg"
    target.write_bytes(document())
