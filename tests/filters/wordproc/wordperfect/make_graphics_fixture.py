#!/usr/bin/env python3
"""Writes tests/fixtures/RF70WP5/graphics.wp: a WordPerfect 5.1 document with three figure boxes and a user box,
one naming a picture file, one showing a picture stored through the graphics index, one a picture found by the
number in its name in the graphics names, and one whose stored picture is damaged (its length runs past the
end of the file)."""
import struct
import sys

PREFIX = 16


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def small_graphic():
    """A graphic of 8 x 8 one-bit pixels: a drawing start and a bitmap record, with no file header."""
    start = u16(1200) + u16(1200) + u8(0) + u16(0) + u16(0) + u16(96) + u16(96)
    out = u8(4) + u8(1) + u8(0) + u8(len(start)) + start
    out += u8(4) + u8(14) + u8(0) + u8(14) + u16(8) + u16(8) + u8(1) + u8(0) + b"\x5a" * 8
    return out + u8(0x10) + u8(2) + u8(0) + u8(0)


def box(number, content, name, picture, width=1200, height=1200):
    data = u16(0) + u16(number) + u8(0) + u8(0) + u16(width) + u16(height) + u16(0) + u16(0) + u8(content)
    data += name.encode("ascii")
    data = data.ljust(28, b"\0") + u16(picture) + bytes([1, 1, 2, 0])
    return data


def function(code, sub, data):
    return u8(code) + u8(sub) + u16(len(data) + 1) + data + u8(code)


def main(path):
    picture = small_graphic()
    index = u16(2) + u32(len(picture)) + u32(0x00100000) + picture + picture[:10]
    named = u16(0) + u16(4) + u16(1) + u16(8) + b"FIGURE 3" + u32(len(picture)) + picture
    packets = [(8, index, 2), (21, named, len(named))]
    at = PREFIX + 50
    entries = b""
    for kind, data, declared in packets:
        entries += u16(kind) + u32(declared) + u32(at)
        at += len(data)
    entries = entries.ljust(40, b"\0")
    body = b"A picture file: " + function(0xDA, 0, box(1, 2, "PICTURE.PCX", 0)) + b"\x0a"
    body += b"A stored picture: " + function(0xDA, 0, box(2, 1, "", 0)) + b"\x0a"
    body += b"A named picture: " + function(0xDA, 3, box(3, 1, "", 0xFFFF, 2400, 600)) + b"\x0a"
    body += b"A damaged picture: " + function(0xDA, 0, box(4, 1, "", 1)) + b"\x0a"
    body += b"The end."
    head = b"\xffWPC" + u32(at) + bytes([1, 0x0A, 0, 1]) + u16(0) + u16(0)
    block = u16(0xFFFB) + u16(5) + u16(50) + u32(0) + entries
    with open(path, "wb") as out:
        out.write(head + block + b"".join(p[1] for p in packets) + body)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/RF70WP5/graphics.wp")
