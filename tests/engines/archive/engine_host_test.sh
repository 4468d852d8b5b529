#!/bin/sh
# engine_host_test.sh ENGINE_HOST FILTER: the archive engine, which the view window does not pick, saves every
# entry of a scripted archive and prints its listing through engine_host; it answers 0 only when all were saved.
host=$1
filter=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "$1"
    exit 1
}
{
    echo "VSCRIPT ARCHIVE"
    echo "1200*entry name=part%/file%.txt size=40 comment=entry\\x20number\\x20%"
    echo "entry name=../escape.txt size=5"
    echo "eof"
} >"$dir/files.scr"

mkdir "$dir/out"
"$host" --filter "$filter" QE59ARC "$dir/files.scr" extract "$dir/out" || fail "the save failed"
[ "$(find "$dir/out" -type f | wc -l)" -eq 1201 ] || fail "not every entry was saved"
[ -f "$dir/out/part1199/file1199.txt" ] || fail "the last entry is missing"
[ -e "$dir/escape.txt" ] && fail "an entry was written outside the folder"
[ -f "$dir/out/escape.txt" ] || fail "the entry named with .. is not in the folder"

"$host" --filter "$filter" QE59ARC "$dir/files.scr" print "$dir/files.pdf" || fail "the print failed"
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext "$dir/files.pdf" "$dir/files.txt"
    grep -q 'file1199.txt' "$dir/files.txt" || fail "the last entry is not printed"
    grep -q 'entry number 1199' "$dir/files.txt" || fail "the last comment is not printed"
fi

printf 'VSCRIPT ARCHIVE\nentry name=a size=4\nentry name=b size=4 status=TFFT\neof\n' >"$dir/locked.scr"
mkdir "$dir/locked"
"$host" --filter "$filter" QE59ARC "$dir/locked.scr" extract "$dir/locked" && fail "an encrypted entry was reported saved"
[ -f "$dir/locked/a" ] || fail "the entry before the encrypted one is missing"
echo "engine_host saved and printed the whole archive"
