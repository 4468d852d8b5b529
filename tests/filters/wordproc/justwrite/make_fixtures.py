#!/usr/bin/env python3
"""Writes the documents the filter check reads into tests/fixtures/RF67JW: letter.jw (version 1, with a font
record) and plain.jw (version 0, which has none). Each is a chain of packed records: the settings, the fonts,
three paragraph formats, the document record and its pieces: two text pieces and one of format runs."""
import pathlib
import struct

MAGIC = 0x0DF0FE5A
SETTINGS, FONTS, FORMATS, DOCUMENT = 1, 2, 3, 4


def pack(data):
    """The run-length code: EE 00 for EE itself, EE count byte for a run of four or more."""
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i]:
            j += 1
        n = j - i
        if n >= 4 or data[i] == 0xEE:
            if n == 1:
                out += b"\xee\x00"
            else:
                count = bytearray()
                m = n
                while True:
                    count.append((m & 0x7F) | (0x80 if m > 0x7F else 0))
                    m >>= 7
                    if not m:
                        break
                out += b"\xee" + count + bytes([data[i]])
            i = j
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def paragraph_format(align, left, first, right, before, after, spacing, tabs):
    data = struct.pack("<HhhhBBBB", align, left, first, right, before, after, spacing, len(tabs))
    for kind, leader, position in tabs:
        data += struct.pack("<H", kind | leader << 2 | (position // 8) << 4)
    return data


def runs_and_text():
    runs = [(0, 0xAA, 0), (21, 0, 0)]
    text = bytearray()

    def run(code, value, chars=b""):
        if len(chars) >= 0xAA:
            runs.append((code, 0, value))
            runs.append((0, 0xAA, len(chars)))
        else:
            runs.append((code, len(chars), value))
        text.extend(chars)

    run(0x40, 1, b"Quarterly letter\r")
    run(0x40, 2, b"Dear reader, this paragraph is ")
    run(34, 1, b"bold")
    run(34, 0, b" and ")
    run(35, 1, b"italic")
    run(35, 0, b", with a")
    run(42, 0, b"tab and a")
    run(26, 0, b"hard space.\r")
    for i in range(8):
        run(36, 1, b"Underlined %d" % i)
        run(36, 0, b" then plain")
        run(41, 1, b"2")
        run(41, 0, b" and ")
        run(38, 200, b"large")
        run(38, 0, b" text")
        run(14, 0, b".")
    run(0x40, 3, b"Page ")
    run(5, 2, b"\x05")  # a run that only names the field: 2, the page number
    run(23, 0, b" of the letter: " + b"=" * 600 + b" after a long run\r")
    run(39, 1, b"struck")
    run(39, 0, b" and")
    run(16, 0, b" a new page\r")
    run(0x40, 1, b"The end.\r")
    return runs, bytes(text)


def document(version):
    runs, text = runs_and_text()
    half = len(text) // 2
    pieces = [text[:half], text[half:]]
    run_bytes = b"".join(struct.pack("<hBh", code, count, value) for code, count, value in runs)
    settings = bytearray(62)
    struct.pack_into("<H", settings, 0, 12240)
    struct.pack_into("<H", settings, 4, 720)
    struct.pack_into("<H", settings, 8, 1440)
    struct.pack_into("<H", settings, 12, 1440)
    struct.pack_into("<II", settings, 54, FORMATS, DOCUMENT)
    fonts = b""
    for family, name in ((0x12, b"Times New Roman"), (0x22, b"Arial")):
        fonts += struct.pack("<HHH", 0, 0, family) + bytes(3) + name.ljust(31, b"\0")
    formats = [
        paragraph_format(1, 0, 0, 0, 0, 4, 2, []),
        paragraph_format(3, 720, -360, 720, 2, 2, 3, [(0, 0, 2880), (2, 1, 5760), (0, 0, 4000), (3, 2, 7200)]),
        paragraph_format(2, 1440, 0, 0, 0, 0, 2, [(1, 0, 4320)]),
    ]
    doc = bytearray(40)
    struct.pack_into("<HHHH", doc, 2, 10, 2, 30, 1)
    struct.pack_into("<H", doc, 10, 2)
    struct.pack_into("<H", doc, 20, 3)
    struct.pack_into("<HHH", doc, 30, 4, 0, len(runs))
    records = [(SETTINGS, 1, bytes(settings))]
    if version >= 1:
        records.append((FONTS, 1, fonts))
    records += [(FORMATS, n + 1, f) for n, f in enumerate(formats)]
    records += [(DOCUMENT, 1, bytes(doc)), (DOCUMENT, 2, pieces[0]), (DOCUMENT, 3, pieces[1]),
                (DOCUMENT, 4, run_bytes)]

    head = bytearray(b"FFFFIIII" + bytes([version]) + bytes(9))
    head += struct.pack("<I", SETTINGS)
    if version >= 1:
        head = head.ljust(294, b"\0") + struct.pack("<IHH", FONTS, 2, 0) + bytes([0]) + struct.pack("<H", 0)
        start = 305
    else:
        start = 173
    out = head.ljust(start, b"\0")
    for i, (kind, number, data) in enumerate(records):
        packed = pack(data)
        here = len(out)
        nxt = here + 22 + len(packed) if i + 1 < len(records) else 0
        out += struct.pack("<IiIHHIH", MAGIC, nxt, kind, 0x8000, number, len(data), 0) + packed
    return bytes(out)


if __name__ == "__main__":
    folder = pathlib.Path(__file__).resolve().parents[4] / "tests/fixtures/RF67JW"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "letter.jw").write_bytes(document(1))
    (folder / "plain.jw").write_bytes(document(0))
