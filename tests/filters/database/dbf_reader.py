#!/usr/bin/python3
# Prints a dBase table as another reader sees it, for comparison: "F name type length" (the name in hexadecimal) per field, then
# "R" and the raw bytes of each value in hexadecimal, per live record; "X reason" when it cannot read the file.
import sys

try:
    import dbfread
except ImportError:
    print("X no dbfread")
    sys.exit(0)

try:
    # Names may repeat, so records come as lists of pairs; names are read as Latin-1, values as raw bytes.
    table = dbfread.DBF(sys.argv[1], raw=True, load=True, ignore_missing_memofile=True, encoding="latin-1",
                        recfactory=list)
    for f in table.fields:
        print("F", f.name.encode("latin-1").hex(), f.type, f.length)
    for record in table.records:
        print("R", *[bytes(value).hex() or "-" for name, value in record])
except Exception as error:
    print("X", type(error).__name__)
