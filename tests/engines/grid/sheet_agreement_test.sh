#!/bin/sh
# sheet_agreement_test.sh VISTREL SOURCE FILTER LEAST FOLDER: holds the spreadsheet engine's saved RTF of one
# sample folder against gnumeric's reading (LibreOffice's for a file gnumeric reports damaged), the folder at
# LEAST. Skips with a word where the samples, ssconvert or LibreOffice are absent (a failure under CI), and where
# the folder's filter is not built.
vistrel=$1
source=$2
filter=$3
least=$4
folder=$5
samples=${VISTREL_SAMPLES:-$source/../shared/samples}
skip() {
    if [ -n "$CI" ]; then
        echo "$1 under CI"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
[ -f "$samples/index.tsv" ] || skip "the shared samples are absent"
command -v ssconvert >/dev/null 2>&1 || skip "ssconvert is not installed"
command -v soffice >/dev/null 2>&1 || skip "LibreOffice is not installed"
if [ ! -f "$(dirname "$vistrel")/../lib/vistrel/$filter.DLL" ]; then
    echo "skipped: $filter is not built"
    exit 77
fi
exec python3 "$(dirname "$0")/sheet_agreement.py" "$vistrel" "$samples/sheet" "$least" "$folder"
