#!/bin/sh
# database_walk_test.sh ENGINE_HOST VISTREL SOURCE: every database sample walked through the database engine
# (paint, last record and back, copy, save as RTF). Skips with a word where the samples are absent (a failure
# under CI).
host=$1
vistrel=$2
source=$3
samples=${VISTREL_SAMPLES:-$source/../shared/samples}
if [ ! -f "$samples/index.tsv" ]; then
    if [ -n "$CI" ]; then
        echo "the shared samples are absent under CI"
        exit 1
    fi
    echo "skipped: the shared samples are absent"
    exit 77
fi
exec python3 "$(dirname "$0")/database_walk.py" "$host" "$vistrel" "$samples/database"
