#!/bin/sh
# engine_host_test.sh ENGINE_HOST FILTER: the database engine, which the view window does not pick, saves and
# prints a field section through engine_host; engine_host answers 0 only when the whole section was written.
host=$1
filter=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "$1"
    exit 1
}
{
    echo "VSCRIPT GRID"
    echo "fields"
    echo "field 11 8 Name"
    echo "field 0 6 Count 0 1"
    echo "read"
    echo "300*records 0"
    echo "eof"
} >"$dir/table.scr"

"$host" --filter "$filter" QE60DB "$dir/table.scr" rtf "$dir/table.rtf" || fail "the save failed"
grep -q 'Name\\cell' "$dir/table.rtf" || fail "no heading row"
grep -q 'N299F0\\cell' "$dir/table.rtf" || fail "the last record is missing"
grep -q '\\qr 2991\\cell' "$dir/table.rtf" || fail "the typed value of the last record is missing"

"$host" --filter "$filter" QE60DB "$dir/table.scr" print "$dir/table.pdf" || fail "the print failed"
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext "$dir/table.pdf" "$dir/table.txt"
    grep -q 'N299F0' "$dir/table.txt" || fail "the last record is not printed"
fi

"$host" --filter "$filter" QE60DB "$dir/none.scr" rtf "$dir/none.rtf" && fail "a missing file was saved"
"$host" --filter "$filter" QE60DB "$dir/table.scr" rtf "$dir/no/such/dir.rtf" && fail "a save that failed exited 0"
"$host" QE60DB "$dir/table.scr" dance "$dir/x" 2>/dev/null
[ $? -eq 2 ] || fail "an unknown mode is not a usage error"
echo "engine_host saved and printed the whole table"
