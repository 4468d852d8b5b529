#!/usr/bin/env python3
"""Writes tests/fixtures/RF67XY/report.xy, the document the filter check reads: commands of every kind the
filter knows, a header, a footer and footnotes, stored settings, tab lists and character escapes."""
import pathlib


def cmd(text):
    return b"\xae" + text.encode("latin-1") + b"\xaf"


def doc():
    out = bytearray()
    out += cmd("LM5") + cmd("RM70") + cmd("LS1") + cmd("TS10,20R,30C,40D") + b"\r\n"
    out += cmd("RHE Quarterly report, " + "\xae" + "DA" + "\xaf" + " page ") + cmd("PN") + b"\r\n"
    out += cmd("RFO" + "\xae" + "MDBO" + "\xaf" + "Confidential") + b"\r\n"
    out += cmd("FC") + cmd("SZ28") + cmd("MDBO") + b"Quarterly report" + cmd("MDNM") + cmd("SZ24") + b"\r\n"
    out += cmd("FL") + cmd("JU")
    for i in range(12):
        out += b"Paragraph %d has " % i + cmd("MDBO") + b"bold" + cmd("MD+UL") + b" and underlined" + cmd("MD-BO")
        out += b" words" + cmd("MDNM") + b", a\ttab, an optional~hyphen and a hard\xfahyphen.\r\n"
    out += cmd("NJ") + cmd("IP5,2") + cmd("LL1") + cmd("CT")
    for i in range(6):
        out += b"Indented item %d\t12.50\t" % i + cmd("MDIT") + b"note" + cmd("MDNM")
        out += cmd("FN " + "\xae" + "MDBO" + "\xaf" + "Footnote %d text." % i) + b" follows.\r\n"
    out += cmd("LM0") + cmd("IP0") + cmd("TC") + cmd("LS2") + cmd("PT3") + b"Plain, double spaced.\r\n"
    out += cmd("CO") + b"Settings brought back: letters \xff41\xff20\xff2D and \xfe\x7b\x00 here.\r\n"
    out += cmd("UL2") + cmd("MDUL") + b"word underline" + cmd("MDNM") + cmd("TR") + b"\r\n"
    out += cmd("LS12PT") + cmd("LM2.5CM") + cmd("TS+2,+4") + b"Metric margins.\r\n"
    out += cmd("PG") + cmd("FR") + b"Right aligned at " + cmd("TM") + b".\r\n"
    out += cmd("EC") + b"The end." + b"\r\n\x1a"
    return bytes(out)


if __name__ == "__main__":
    root = pathlib.Path(__file__).resolve().parents[4]
    (root / "tests/fixtures/RF67XY").mkdir(parents=True, exist_ok=True)
    (root / "tests/fixtures/RF67XY/report.xy").write_bytes(doc())
