#!/bin/sh
# zip_agreement_test.sh ENGINE_HOST: archives made here with zip and Python's zipfile (stored and deflated
# entries, directories, comments, a name that tries to leave the folder) are saved through the archive engine
# and the ZIP filter by engine_host, and every file is held byte for byte against unzip's; the printed listing
# names every entry. Exits 77 (skipped) where zip, unzip or python3 is missing, unless CI is set.
host=$1
for tool in zip unzip python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        [ -n "$CI" ] && exit 1
        exit 77
    fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "$1"
    exit 1
}

mkdir -p "$dir/src/docs/notes" "$dir/src/empty"
i=0
while [ $i -lt 300 ]; do
    echo "line $i of the report, repeated so that it compresses" >>"$dir/src/docs/report.txt"
    i=$((i + 1))
done
printf 'short' >"$dir/src/docs/notes/a.txt"
head -c 70000 /dev/urandom >"$dir/src/random.bin"
: >"$dir/src/zero.txt"
find "$dir/src" -type f -exec touch -d '2009-03-12 13:33:02' {} +
(cd "$dir/src" && zip -q -r "$dir/made.zip" . && zip -q -0 "$dir/stored.zip" docs/notes/a.txt random.bin) ||
    fail "zip failed"
printf 'a comment\n.\n' | (cd "$dir/src" && zip -q -c "$dir/made.zip" docs/notes/a.txt) || fail "zip -c failed"
python3 - "$dir/py.zip" <<'PY' || fail "zipfile failed"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(zipfile.ZipInfo("plain.txt", (1999, 12, 31, 23, 59, 58)), "written by zipfile\n" * 50,
               zipfile.ZIP_DEFLATED)
    z.writestr("../outside.txt", "must stay inside", zipfile.ZIP_STORED)
    z.writestr("sub/dir/deep.txt", "deep", zipfile.ZIP_STORED)
PY

for archive in made stored py; do
    mkdir "$dir/$archive.out" "$dir/$archive.ref"
    "$host" QE59ARC "$dir/$archive.zip" extract "$dir/$archive.out" || fail "$archive.zip: the save failed"
    (cd "$dir/$archive.ref" && unzip -q -: "$dir/$archive.zip" 2>/dev/null)
    # unzip keeps ".." under -:; the engine drops the part, so that nothing lands outside the folder.
    [ -f "$dir/$archive.ref/../outside.txt" ] && mv "$dir/$archive.ref/../outside.txt" "$dir/$archive.ref/outside.txt"
    (cd "$dir/$archive.ref" && find . -type f | sort) >"$dir/$archive.want"
    (cd "$dir/$archive.out" && find . -type f | sort) >"$dir/$archive.got"
    cmp -s "$dir/$archive.want" "$dir/$archive.got" || {
        diff "$dir/$archive.want" "$dir/$archive.got"
        fail "$archive.zip: other files than unzip's"
    }
    while read -r f; do
        cmp -s "$dir/$archive.ref/$f" "$dir/$archive.out/$f" || fail "$archive.zip: $f differs from unzip's"
        # The entry's DOS date and time; unzip may take a finer time from an extra field, within 2 seconds.
        want=$(stat -c %Y "$dir/$archive.ref/$f")
        got=$(stat -c %Y "$dir/$archive.out/$f")
        [ $((want - got)) -le 2 ] && [ $((got - want)) -le 2 ] || fail "$archive.zip: $f has the time $got, not $want"
    done <"$dir/$archive.want"
    "$host" QE59ARC "$dir/$archive.zip" print "$dir/$archive.pdf" || fail "$archive.zip: the print failed"
    if command -v pdftotext >/dev/null 2>&1; then
        pdftotext "$dir/$archive.pdf" "$dir/$archive.txt"
        while read -r f; do
            grep -qF "$(basename "$f")" "$dir/$archive.txt" || fail "$archive.zip: $f is not printed"
        done <"$dir/$archive.want"
    fi
done
[ -e "$dir/outside.txt" ] && fail "an entry was written outside the folder"

# The copied listing of every entry, line by line as zipfile reads the archive: name, date, time, size, method,
# directory and comment; directories are not listed.
for archive in made py; do
    "$host" QE59ARC "$dir/$archive.zip" copy "$dir/$archive.copy" || fail "$archive.zip: the copy failed"
    python3 - "$dir/$archive.zip" "$dir/$archive.copy" <<'PY' || fail "$archive.zip: the listing differs from zipfile's"
import sys, zipfile
methods = {0: "Stored (no compression)", 8: "Deflated"}
lines = []
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    if i.filename.endswith("/"):
        continue
    y, mo, d, h, mi, s = i.date_time
    clock = f"{(h % 12) or 12:02}:{mi:02}:{s // 2 * 2:02} {'pm' if h >= 12 else 'am'}"
    directory, _, name = i.filename.rpartition("/")
    line = [name, f"{mo:02}-{d:02}-{y % 100:02}", clock, f"{i.file_size} bytes", methods[i.compress_type]]
    if directory:
        line.append(directory.replace("/", "\\"))
    line.append(i.comment.decode("cp437"))
    lines.append("\t".join(line) + "\r\n")
got = open(sys.argv[2], encoding="cp1252", newline="").read()
want = "".join(lines)
if sorted(got.splitlines()) != sorted(want.splitlines()):
    print("got:\n" + got + "want:\n" + want)
    sys.exit(1)
PY
done
echo "every entry saved as unzip saves it, in $(cat "$dir"/*.want | wc -l) files"
