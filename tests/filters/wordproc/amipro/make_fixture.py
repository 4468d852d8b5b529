#!/usr/bin/env python3
"""Writes tests/fixtures/RF70AMI/report.sam, the document the filter check reads: styles loaded at the open
and by name in the text, a layout and a later one named by a page break, rulers, indents, spacing, attribute
and alignment codes, a table with merged cells, numbers in cells, and a picture with its index entry."""
import pathlib

CRLF = "\r\n"


def lines(items, indent="\t\t"):
    return "".join(indent + str(item) + CRLF for item in items)


def style(name, face="Arial", height=240, flags=49152, align=1, spacing=33, kind=1, numflags=280, tabs=()):
    out = "[tag]" + CRLF + "\t" + name + CRLF + "\t2" + CRLF + "\t[fnt]" + CRLF + lines([face, height, 0, flags])
    out += "\t[algn]" + CRLF + lines([align, 1, 0, 0, 0]) + "\t[spc]" + CRLF + lines([spacing, 288, 1, 0, 0])
    out += "\t[nfmt]" + CRLF + lines([numflags, kind, 2, ".", ",", "$"]) + "\t" + name + CRLF
    out += "\t%d" % len(tabs) + CRLF
    for code, position in tabs:
        out += lines([code, position], "\t")
    return out + "\t0" + CRLF


def layout(name, left, right, tabs):
    out = "[lay]" + CRLF + "\t" + name + CRLF + "\t516" + CRLF + "\t[rght]" + CRLF + lines([1] * 14)
    out += lines([1, left, right, len(tabs)])
    for code, position in tabs:
        out += lines([code, position])
    return out + "[elay]" + CRLF


def table_frame(number, rows, columns, cells):
    out = "[frm]" + CRLF + lines([0, 1048576, 0, 0, 5000, 2000, 0, 0, "0 0 0", 0, 0, 0, number, 0, 0, 0])
    out += "[tbl]" + CRLF + lines([rows, columns, 300, 0, 2000, 100, 0])
    out += "[w]" + CRLF + "1,2500,100" + CRLF + "-1,0,0" + CRLF + "[data]" + CRLF
    for row, column, flags, rspan, cspan, borders, text in cells:
        out += "%d,%d,%d,%d,%d,0,%d,%d" % (row, column, flags, rspan, cspan, borders, 1 if text else 0) + CRLF
        if text:
            out += text + CRLF + ">" + CRLF
    return out + "[tble]" + CRLF


def picture_frame():
    out = "[frm]" + CRLF + lines([0, 1, 100, 200, 3100, 2200, 1, 0, "3 0 0", 0, 0, 7, 2, 0, "1 1"])
    return out + "[isd]" + CRLF + lines(["x", "x", "x", 16, 0, 0, 0, 2990, 1990, 0, 0, 0, "x", 20, 30])


def document():
    header = "[ver]" + CRLF + "\t4" + CRLF
    header += style("Body Text", tabs=[(1, 1000), (3, 5000)]) + style("Table Text", kind=3, numflags=320)
    header += layout("Standard", 1440, 10800, [(1, 720), (2, 4680), (3, 9360)])
    header += layout("Wide", 720, 11520, [(4, 3000)])
    header += style("Heading", face="Courier", height=360, flags=3, align=4, spacing=4)
    header += style("Quote", align=8, spacing=0, tabs=[(16385, 2000)])
    cells = [(0, 0, 0, 1, 1, 0x1111, "Item"), (0, 1, 0, 1, 1, 0, "-12"), (0, 2, 0, 1, 1, 0, "Note <+!>bold<-!>"),
             (1, 0, 0x100, 2, 2, 0x2222, "Merged" + CRLF + CRLF + "second paragraph"), (1, 2, 0, 1, 1, 0, "1234.500"),
             (2, 2, 0, 1, 1, 0, "<+B>centred")]
    header += table_frame(1, 3, 3, cells) + picture_frame()
    body = "@Heading@Quarterly report" + CRLF + CRLF
    for i in range(8):
        body += "Paragraph %d has <+!>bold<-!>, <+\">italic <+#>underlined<-#><-\"> words and a\ttab, " % i
        body += "an optional<*7>hyphen, a hard</`>space and <\\d> an umlaut. The line " + CRLF
        body += "wraps here." + CRLF + CRLF
    body += "<:R1,2,1,1440,2,4680>Under a ruler.<+C>Justified." + CRLF + CRLF
    body += "<:I720,0,360,720>Indented <:S+-3>double <:f200,2Times New Roman,>font<:f> back." + CRLF + CRLF
    body += "@Quote@A quote with its own tabs." + CRLF + CRLF
    body += "Before the table<:t1>" + CRLF + "After the table, see <:A2> the picture." + CRLF + CRLF
    body += "<:R>Default stops.<:Xunknown<+!>code> page <:P> on <:D>." + CRLF + CRLF
    body += "<:p<a>Wide>On the wide page." + CRLF + CRLF
    for i in range(6):
        body += "Closing paragraph %d with <<angles>> and <;> and <[>." % i + CRLF + CRLF
    text = header + "[edoc]" + CRLF + body + ">" + CRLF + CRLF
    index = "[Embedded]" + CRLF + "7,pic.bmp 40 20 0 0" + CRLF
    return (text + index + "%08d" % len(text) + CRLF).encode("latin-1")


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[3] / "fixtures" / "RF70AMI" / "report.sam"
    target.write_bytes(document())
