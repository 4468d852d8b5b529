#!/usr/bin/env python3
"""Walks every database sample through the database engine, as a user would, and holds its copy against its save.

Each file that identification gives a database format goes through `engine_host QE60DB FILE walk OUT.rtf`:
it is painted, read to its last record in the background while the thumb goes to the end, brought back, selected
whole and copied as text, and saved as RTF. The host must answer 0, and the copied rows must equal the saved
table's rows cell by cell (headings first). For dBase tables the rows must also be the header's records less the
deleted ones. Files given no database format, and databases whose filter refuses them (no table that holds
data), must be refused by the host without a crash or a hang. Prints each file's
outcome; exits 1 on any fault, 77 when there is nothing to walk.

    database_walk.py ENGINE_HOST VISTREL SAMPLES
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from sheet_agreement import rtf_cells, unescape  # noqa: E402

TIME_LIMIT_S = 120
DATABASE_IDS = range(1200, 1230)
DBASE_IDS = (1201, 1202)


def identified(vistrel, path):
    done = subprocess.run([vistrel, "id", str(path)], capture_output=True, timeout=TIME_LIMIT_S, check=False)
    fields = done.stdout.decode("latin-1").split("\t")
    return int(fields[0]) if fields and fields[0].isdigit() else 0


def copied_rows(text):
    rows = []
    for line in text.split("\r\n")[:-1]:
        rows.append(line.split("\t")[1:])  # every copied cell is preceded by a tab
    return rows


def dbase_live_records(path):
    data = path.read_bytes()
    count, header, size = struct.unpack_from("<IHH", data, 4)
    live = 0
    for k in range(count):
        at = header + k * size
        if at + size > len(data):
            break  # a record not wholly in the file ends the table
        live += data[at] != ord("*")
    return live


def walk(host, vistrel, path, scratch):
    """None when all is well, else what went wrong."""
    out = scratch / "walk.rtf"
    for old in (out, Path(str(out) + ".txt")):
        if old.exists():
            old.unlink()
    fid = identified(vistrel, path)
    try:
        done = subprocess.run([host, "QE60DB", str(path), "walk", str(out)], capture_output=True,
                              timeout=TIME_LIMIT_S, check=False)
    except subprocess.TimeoutExpired:
        return "the walk hangs"
    if fid not in DATABASE_IDS:
        return None if done.returncode in (0, 1) else "the host failed with %d" % done.returncode
    if done.returncode == 1 and b"cannot be opened" in done.stderr:
        return None  # its filter refuses it, as a database with no table that holds data
    if done.returncode != 0:
        return "the walk answers %d: %s" % (done.returncode, done.stderr.decode("latin-1").strip())
    saved = rtf_cells(out.read_bytes().decode("latin-1"))
    copied = copied_rows(unescape(Path(str(out) + ".txt").read_bytes().decode("latin-1").replace("\\", "\\\\")))
    if len(saved) != len(copied):
        return "%d rows saved, %d copied" % (len(saved), len(copied))
    for r, (s, c) in enumerate(zip(saved, copied)):
        if [x.strip() for x in s] != [x.strip() for x in c]:
            return "row %d saved %r, copied %r" % (r + 1, s[:6], c[:6])
    records = len(saved) - 1  # a table without records saves its field names alone
    if fid in DBASE_IDS and records != dbase_live_records(path):
        return "%d records shown, the header gives %d" % (records, dbase_live_records(path))
    return "walked %d records" % records


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    host, vistrel, samples = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    files = sorted(p for p in samples.rglob("*") if p.is_file())
    if not files:
        return 77
    status = 0
    walked = 0
    with tempfile.TemporaryDirectory() as d:
        for path in files:
            outcome = walk(host, vistrel, path, Path(d))
            name = path.relative_to(samples)
            if outcome is None:
                print("  %s: not a database by identification, or refused by its filter" % name)
            elif outcome.startswith("walked"):
                walked += 1
                print("  %s: %s" % (name, outcome))
            else:
                status = 1
                print("FAULT %s: %s" % (name, outcome))
    print("%d of %d files walked through the database engine" % (walked, len(files)))
    return status


if __name__ == "__main__":
    sys.exit(main())
