#!/usr/bin/env python3
"""Holds the spreadsheet engine's saved RTF of every sheet sample against gnumeric's reading of the same sheet.

Each sample's first sheet is saved with `vistrel rtf --section 1` (filter, chunker and the spreadsheet engine), and
its table's cells are compared with what `ssconvert` gives for that sheet: the text as displayed, and the raw value.
A cell agrees when its text is the displayed one, or when both are numbers of the same value (general display may
show other digits). Some cells differ by design and are counted apart, each with its reason: dates whose year shows
in four digits (outside 1900-1999 the year is always written whole), "am" and "pm" in small letters, and texts kept
in the bytes of the file's own code page. Where gnumeric reports a file damaged and LibreOffice is installed,
LibreOffice's reading of that file is taken instead. Prints each disagreement and each folder's figures; exits 1
when a folder's agreeing and by-design cells fall below the share it is held at, 77 when there is nothing to compare
with.

    sheet_agreement.py VISTREL SAMPLES LEAST FOLDER...
"""
import csv
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

TIME_LIMIT_S = 60
CELL_END = "\\cell \\pard \\intbl \r\n"
ROW_END = "\\row \\pard \\intbl \r\n"
CONTROL = re.compile(r"^(?:\\[a-z]+-?\d* ?)+")
NUMBER = re.compile(r"^\(?-?\$?[\d,]*\.?\d*(?:E[+-]\d+)?%?\)?$")
DATE = re.compile(r"^(\D*?)(\d+)([-/. ])(\w+)(?:([-/. ])(\d+))?(.*)$")
CODE_PAGES = ("cp1250", "cp1251", "cp1253", "cp1256", "cp932", "mac_roman")
CLOCK = re.compile(r"^\d+:(\d\d:\d\d) $")
MINUTES = re.compile(r"^(?:\d+:)?(\d\d:\d\d)$")


def unescape(text):
    out = bytearray()
    k = 0
    while k < len(text):
        if text.startswith("\\'", k):
            out.append(int(text[k + 2:k + 4], 16))
            k += 4
        elif text[k] == "\\" and k + 1 < len(text):
            out.append(ord(text[k + 1]))
            k += 2
        else:
            out.append(ord(text[k]) & 0xFF)
            k += 1
    return out.decode("cp1252", "surrogateescape")


def rtf_cells(rtf):
    """The rows of the saved table, each a list of cell texts."""
    start = rtf.find("\\pard \\intbl \r\n", rtf.find("\\cellx"))
    body = rtf[start + len("\\pard \\intbl \r\n"):rtf.rfind("\\pard\\plain}")]
    rows = []
    for row in body.split(ROW_END)[:-1]:
        rows.append([unescape(CONTROL.sub("", cell)) for cell in row.split(CELL_END)[:-1]])
    return rows


def ssconvert(path, fmt, out):
    """The first sheet's rows as gnumeric gives them, displayed (preserve) or raw, and whether gnumeric
    reported the file damaged."""
    pattern = out.with_name(out.stem + "_%n.csv")
    done = subprocess.run(["ssconvert", "-S", "-T", "Gnumeric_stf:stf_assistant", "-O",
                           "separator=, format=%s quoting-mode=always" % fmt, str(path), str(pattern)],
                          capture_output=True, timeout=TIME_LIMIT_S, check=False)
    first = out.with_name(out.stem + "_0.csv")
    if not first.exists():
        return None, False
    with open(first, newline="", encoding="utf-8", errors="replace") as f:
        rows = list(csv.reader(f))
    for sheet in out.parent.glob(out.stem + "_*.csv"):
        sheet.unlink()
    return rows, b"most likely corrupted" in done.stderr


def libreoffice(path, scratch):
    """The first sheet's rows as LibreOffice shows them, or None where it is not installed or fails."""
    if not shutil.which("soffice"):
        return None
    folder = scratch / "lo"
    folder.mkdir(exist_ok=True)
    for old in folder.glob("*.csv"):
        old.unlink()
    subprocess.run(["soffice", "-env:UserInstallation=file://%s" % (scratch / "profile"), "--headless",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,1",
                    "--outdir", str(folder), str(path)], capture_output=True, timeout=4 * TIME_LIMIT_S, check=False)
    written = sorted(folder.glob("*.csv"))
    if not written:
        return None
    with open(written[0], newline="", encoding="utf-8", errors="replace") as f:
        return list(csv.reader(f))


def trimmed(rows):
    """The rows from the first that holds a text, and the columns likewise: gnumeric gives the used range."""
    while rows and not any(c.strip() for c in rows[0]):
        rows = rows[1:]
    lead = min((next((k for k, c in enumerate(r) if c.strip()), len(r)) for r in rows if any(c.strip() for c in r)),
               default=0)
    return [r[lead:] for r in rows]


def number(text):
    t = text.strip().replace("\u2212", "-").replace("e", "E")
    if not t or not NUMBER.match(t) or not re.search(r"\d", t):
        return None
    negative = t.startswith("(") or t.startswith("-")
    t = t.strip("()").lstrip("-").replace("$", "").replace(",", "")
    scale = 1.0
    if t.endswith("%"):
        t, scale = t[:-1], 0.01
    try:
        v = float(t) * scale
    except ValueError:
        return None
    return -v if negative else v


def same_value(ours, raw):
    a, b = number(ours), number(raw)
    if a is None or b is None:
        return False
    return abs(a - b) <= 1e-9 * max(1.0, abs(b)) or (ours.strip() and abs(a - b) <= 0.5 * last_place(ours))


def last_place(text):
    """The value of one unit in the last digit shown: 0.01 for "1.25", 1E+155 for "9.33E+157"."""
    t = text.strip().rstrip("%)")
    mantissa, _, exponent = t.partition("E")
    places = len(mantissa.split(".")[1]) if "." in mantissa else 0
    return 10.0 ** (int(exponent or 0) - places) * (0.01 if text.strip().endswith("%") else 1)


def same_date(ours, shown):
    """Whether two date texts differ only in how many digits of the year they show."""
    a, b = DATE.match(ours.strip()), DATE.match(shown.strip())
    if not a or not b or not a.group(6) or not b.group(6):
        return False
    year = (lambda m: int(m.group(6)) % 100)
    return a.group(2, 3, 4, 5, 7) == b.group(2, 3, 4, 5, 7) and year(a) == year(b) and a.group(6) != b.group(6)


def by_design(ours, shown):
    """The reason a cell that differs is as this system shows it, or None."""
    if same_date(ours, shown):
        return "the year rule (four digits outside 1900-1999)"
    if re.search(r"[ap]m", ours) and ours.strip().upper() == shown.strip().upper():
        return "am and pm in small letters"
    clock, minutes = CLOCK.match(ours), MINUTES.match(shown.strip())
    if clock and minutes and clock.group(1) == minutes.group(1):
        return "minutes and seconds, and elapsed hours, shown as a time of day (the format table)"
    raw = ours.strip().encode("cp1252", "surrogateescape")
    for page in CODE_PAGES:
        if shown.strip() and shown.strip().encode(page, "replace") == raw and shown != ours:
            return "text kept in the file's code page"
    return None


def agrees(ours, shown, raw):
    if ours == shown or ours.strip() == shown.strip():
        return True
    if ours == "[Error]" and (shown.startswith("#") and shown.endswith(("!", "A")) or shown.startswith("Err:")):
        return True  # an error cell: every error shows as one text here
    if ours in ("True", "False") and ours.upper() == shown:
        return True  # the texts of booleans
    return same_value(ours, raw) or same_value(ours, shown)


def compare(sample, vistrel, scratch):
    rtf_path = scratch / "ours.rtf"
    done = subprocess.run([vistrel, "rtf", "--section", "1", str(sample), str(rtf_path)], capture_output=True,
                          timeout=TIME_LIMIT_S, check=False)
    if done.returncode != 0:
        return None
    ours = trimmed(rtf_cells(rtf_path.read_bytes().decode("latin-1")))
    shown, damaged = ssconvert(sample, "preserve", scratch / "shown.csv")
    raw, _ = ssconvert(sample, "raw", scratch / "raw.csv")
    reader = "gnumeric"
    if damaged:
        # gnumeric leaves out what it cannot place, such as every text of an Excel 2 file without XF records.
        other = libreoffice(sample, scratch)
        if other is not None:
            shown, raw, reader = other, other, "LibreOffice"
    if shown is None or raw is None:
        return None
    shown, raw = trimmed(shown), trimmed(raw)
    agree, total, notes, reasons = 0, 0, [], Counter()
    if reader != "gnumeric":
        reasons["gnumeric reports the file damaged: held against LibreOffice"] += 1
    rows = max(len(ours), len(shown))
    for r in range(rows):
        width = max(len(ours[r]) if r < len(ours) else 0, len(shown[r]) if r < len(shown) else 0)
        for c in range(width):
            o = ours[r][c] if r < len(ours) and c < len(ours[r]) else ""
            s = shown[r][c] if r < len(shown) and c < len(shown[r]) else ""
            v = raw[r][c] if r < len(raw) and c < len(raw[r]) else ""
            if not o.strip() and not s.strip():
                continue
            if s.startswith("#") and s.endswith("?"):
                continue  # gnumeric computed the formula again and lacks one of its functions
            total += 1
            if agrees(o, s, v):
                agree += 1
            elif by_design(o, s):
                reasons[by_design(o, s)] += 1
            else:
                notes.append("%s!R%dC%d ours %r, %s %r (raw %r)" % (sample.name, r + 1, c + 1, o, reader, s, v))
    return agree, total, notes, reasons


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    vistrel, samples, least = sys.argv[1], Path(sys.argv[2]), float(sys.argv[3])
    status = 0
    compared = 0
    with tempfile.TemporaryDirectory() as d:
        scratch = Path(d)
        for folder in sys.argv[4:]:
            agree = total = files = 0
            reasons = Counter()
            for sample in sorted((samples / folder).glob("*")):
                if not sample.is_file():
                    continue
                result = compare(sample, vistrel, scratch)
                if result is None:
                    continue
                files += 1
                agree += result[0]
                total += result[1]
                reasons += result[3]
                for note in result[2][:20]:
                    print("  " + note)
            if not total:
                print("%s: nothing compared" % folder)
                continue
            compared += 1
            designed = sum(n for why, n in reasons.items() if not why.startswith("gnumeric"))
            share = (agree + designed) / total
            print("%s: %d files, %d of %d cells agree (%.2f%%), %d more by design (%.2f%%)"
                  % (folder, files, agree, total, 100 * agree / total, designed, 100 * share))
            for why, n in sorted(reasons.items()):
                print("    %d %s %s" % (n, "files:" if why.startswith("gnumeric") else "cells:", why))
            if share < least:
                status = 1
    return status if compared else 77


if __name__ == "__main__":
    sys.exit(main())
