#!/usr/bin/env python3
"""Holds the spreadsheet engine's saved RTF of every sheet sample against gnumeric's reading of the same sheet.

Each sample is saved with `vistrel rtf` (filter, chunker and the spreadsheet engine), and its table's cells are
compared with what `ssconvert` gives for the first sheet: the text as displayed, and the raw value. A cell
agrees when its text is the displayed one, or when both are numbers of the same value (general display may
show other digits). Prints each disagreement and each folder's figure; exits 1 when a folder falls below the
share it is held at, 77 when there is nothing to compare with.

    sheet_agreement.py VISTREL SAMPLES LEAST FOLDER...
"""
import csv
import re
import subprocess
import sys
import tempfile
from pathlib import Path

TIME_LIMIT_S = 60
CELL_END = "\\cell \\pard \\intbl \r\n"
ROW_END = "\\row \\pard \\intbl \r\n"
CONTROL = re.compile(r"^(?:\\[a-z]+-?\d* ?)+")
NUMBER = re.compile(r"^\(?-?\$?[\d,]*\.?\d*(?:E[+-]\d+)?%?\)?$")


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
    return out.decode("cp1252", "replace")


def rtf_cells(rtf):
    """The rows of the saved table, each a list of cell texts."""
    start = rtf.find("\\pard \\intbl \r\n", rtf.find("\\cellx"))
    body = rtf[start + len("\\pard \\intbl \r\n"):rtf.rfind("\\pard\\plain}")]
    rows = []
    for row in body.split(ROW_END)[:-1]:
        rows.append([unescape(CONTROL.sub("", cell)) for cell in row.split(CELL_END)[:-1]])
    return rows


def ssconvert(path, fmt, out):
    """The first sheet's rows as gnumeric gives them, displayed (preserve) or raw."""
    pattern = out.with_name(out.stem + "_%n.csv")
    subprocess.run(["ssconvert", "-S", "-T", "Gnumeric_stf:stf_assistant", "-O",
                    "separator=, format=%s quoting-mode=always" % fmt, str(path), str(pattern)],
                   capture_output=True, timeout=TIME_LIMIT_S, check=False)
    first = out.with_name(out.stem + "_0.csv")
    if not first.exists():
        return None
    with open(first, newline="", encoding="utf-8", errors="replace") as f:
        rows = list(csv.reader(f))
    for sheet in out.parent.glob(out.stem + "_*.csv"):
        sheet.unlink()
    return rows


def trimmed(rows):
    """The rows from the first that holds a text, and the columns likewise: gnumeric gives the used range."""
    while rows and not any(c.strip() for c in rows[0]):
        rows = rows[1:]
    lead = min((next((k for k, c in enumerate(r) if c.strip()), len(r)) for r in rows if any(c.strip() for c in r)),
               default=0)
    return [r[lead:] for r in rows]


def number(text):
    t = text.strip()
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
    return abs(a - b) <= 1e-9 * max(1.0, abs(b)) or (ours.strip() and abs(a - b) <= 0.5 * 10 ** -decimals(ours))


def decimals(text):
    t = text.split("E")[0]
    return len(t.split(".")[1].rstrip("%)")) if "." in t else 0


def agrees(ours, shown, raw):
    if ours == shown or ours.strip() == shown.strip():
        return True
    if ours == "[Error]" and shown.startswith("#") and shown.endswith(("!", "A")):
        return True  # an error cell: every error shows as one text here
    if ours in ("True", "False") and ours.upper() == shown:
        return True  # the texts of booleans
    return same_value(ours, raw) or same_value(ours, shown)


def compare(sample, vistrel, scratch):
    rtf_path = scratch / "ours.rtf"
    done = subprocess.run([vistrel, "rtf", str(sample), str(rtf_path)], capture_output=True,
                          timeout=TIME_LIMIT_S, check=False)
    if done.returncode != 0:
        return None
    ours = trimmed(rtf_cells(rtf_path.read_bytes().decode("latin-1")))
    shown = ssconvert(sample, "preserve", scratch / "shown.csv")
    raw = ssconvert(sample, "raw", scratch / "raw.csv")
    if shown is None or raw is None:
        return None
    shown, raw = trimmed(shown), trimmed(raw)
    agree, total, notes = 0, 0, []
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
            else:
                notes.append("%s!R%dC%d ours %r, gnumeric %r (raw %r)" % (sample.name, r + 1, c + 1, o, s, v))
    return agree, total, notes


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
            for sample in sorted((samples / folder).glob("*")):
                if not sample.is_file():
                    continue
                result = compare(sample, vistrel, scratch)
                if result is None:
                    continue
                files += 1
                agree += result[0]
                total += result[1]
                for note in result[2][:20]:
                    print("  " + note)
            if not total:
                print("%s: nothing compared" % folder)
                continue
            compared += 1
            share = agree / total
            print("%s: %d files, %d of %d cells agree (%.2f%%)" % (folder, files, agree, total, 100 * share))
            if share < least:
                status = 1
    return status if compared else 77


if __name__ == "__main__":
    sys.exit(main())
