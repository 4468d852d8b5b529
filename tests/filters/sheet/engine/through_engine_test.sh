#!/bin/sh
# through_engine_test.sh VISTREL ENGINE_HOST MODULE_DIR FIXTURES: each fixture saved as RTF and printed, by the
# vistrel command and by engine_host driving the spreadsheet engine; each RTF must hold a cell the sheet shows.
vistrel=$1
host=$2
modules=$3
fixtures=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "$1"
    exit 1
}
check() {
    module=$1
    file=$fixtures/$module/$2
    cell=$3
    "$vistrel" rtf "$file" "$dir/v.rtf" || fail "vistrel rtf failed on $file"
    grep -qF "$cell\\cell" "$dir/v.rtf" || fail "vistrel rtf of $file lacks $cell"
    "$vistrel" print "$file" "$dir/v.pdf" || fail "vistrel print failed on $file"
    "$host" --filter "$modules/$module" QE70SS "$file" rtf "$dir/h.rtf" || fail "engine_host rtf failed on $file"
    grep -qF "$cell\\cell" "$dir/h.rtf" || fail "engine_host rtf of $file lacks $cell"
    "$host" --filter "$modules/$module" QE70SS "$file" print "$dir/h.pdf" || fail "engine_host print failed on $file"
    if command -v pdftotext >/dev/null 2>&1; then
        pdftotext "$dir/h.pdf" "$dir/h.txt"
        grep -qF "$cell" "$dir/h.txt" || fail "the print of $file lacks $cell"
    fi
}
check RF67PPL three-sheets.ppl Income
check RF67FCS groups.fcs "abc defgh ijkl"
check RF67SC5 rows-apart.sc5 "Rows apart"
check RF67SC5 first-rows-empty.sc5 "Far down"
check RF70WKS first-rows-empty.wk1 "Far down"
check RF67ENS defaults.ens 1.50E+00
check RF70SMS rows.sms Name
check RF70MP blocks.mp 29.5
echo "every fixture was saved and printed through the spreadsheet engine"
