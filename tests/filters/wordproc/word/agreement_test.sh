#!/bin/sh
# Scores `vistrel text` against the shared samples of one format folder: at least 95% of the reference's words
# found and 95% of ours clean. Skips with a word where the samples or the text reader are absent, unless CI is set.
for argument in "$@"; do
    case $argument in -*) echo "usage: $0 VISTREL FOLDER SOURCE" >&2; exit 2 ;; esac  # no options: never a folder named -x
done
vistrel=$1
folder=$2
source=$3
samples=${VISTREL_SAMPLES:-$source/../shared/samples}
tool=$samples/../tools/agreement
skip() {
    if [ -n "$CI" ]; then
        echo "$1 under CI"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
[ -f "$samples/index.tsv" ] && [ -f "$tool" ] || skip "the shared samples are absent"
[ -f "$(dirname "$vistrel")/../lib/vistrel/KX70TX.DLL" ] || skip "the text reader is not built"
exec python3 "$tool" "$vistrel" --samples "$samples" --only "$folder"
