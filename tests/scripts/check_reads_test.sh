#!/bin/sh
# check_reads_test.sh CHECK CASES: runs the check of reads in one expression over the file of cases and holds its
# report to the lines marked `// unordered`: each of them reported, and no other line.
check=$1
cases=$2
expected=$(grep -n '// unordered$' "$cases" | cut -d: -f1)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if "$check" "$cases" >"$out"; then
    echo "the check passed a file of unordered reads"
    exit 1
fi
reported=$(cut -d: -f2 "$out" | sort -n | uniq)
if [ "$reported" != "$expected" ]; then
    echo "lines reported:"; echo "$reported"
    echo "lines marked:"; echo "$expected"
    exit 1
fi
echo "every marked line reported, and no other"
