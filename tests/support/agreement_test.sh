#!/bin/sh
# agreement_test.sh SHARED VISTREL LEAST FOLDER...: holds `vistrel text` against the shared samples of each folder
# with the shared agreement tool, each format at LEAST. Where the shared folder is absent it skips with a word
# (exit 77), unless CI is set, where that is a failure.
for argument in "$@"; do
    case $argument in -*) echo "usage: $0 SHARED VISTREL LEAST FOLDER..." >&2; exit 2 ;; esac  # no options: never a folder named -x
done
shared=${VISTREL_SHARED:-$1}
vistrel=$2
least=$3
shift 3
tool="$shared/tools/agreement"
if [ ! -f "$tool" ]; then
    if [ -n "$CI" ]; then
        echo "the shared agreement tool is absent under CI ($tool)"
        exit 1
    fi
    echo "skipped: the shared agreement tool is absent ($tool)"
    exit 77
fi
status=0
for folder in "$@"; do
    python3 "$tool" "$vistrel" --only "$folder/" --least "$least" || status=1
done
exit $status
