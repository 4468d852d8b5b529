#!/bin/sh
# every_sample_test.sh SHARED VISTREL: runs `vistrel id` and `vistrel text` on every shared sample, the hostile
# ones too, in the sanitizer build. Each run must end in success or in a clear error: an exit of 1 with a message,
# never a sanitizer's report, a signal, or more than a minute. Where the shared folder is absent it skips with a
# word (exit 77), unless CI is set, where that is a failure.
shared=${VISTREL_SHARED:-$1}
vistrel=$2
samples="${VISTREL_SAMPLES:-$shared/samples}"
if [ ! -d "$samples" ]; then
    if [ -n "$CI" ]; then
        echo "the shared samples are absent under CI ($samples)"
        exit 1
    fi
    echo "skipped: the shared samples are absent ($samples)"
    exit 77
fi
# A sanitizer's report exits 86, which no command of ours gives.
export ASAN_OPTIONS="exitcode=86:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="exitcode=86:halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
# One line per run that did not end well, as "COMMAND FILE: what happened"; eight files at a time.
find "$samples" -type f ! -name '*.expected' ! -name '*.tsv' ! -name '*.md' -print0 |
    xargs -0 -n 1 -P 8 sh -c '
        for command in id text; do
            out=$(timeout 60 "$0" "$command" "$1" 2>&1 >/dev/null)
            status=$?
            case $status in
                0) ;;
                1) [ -n "$out" ] || echo "$command $1: failed without a message" ;;
                124) echo "$command $1: still running after a minute" ;;
                86) echo "$command $1: sanitizer report:"; echo "$out" | head -20 ;;
                *) echo "$command $1: exit $status"; echo "$out" | head -5 ;;
            esac
        done' "$vistrel" >"$log/faults"
count=$(find "$samples" -type f ! -name '*.expected' ! -name '*.tsv' ! -name '*.md' | wc -l)
if [ -s "$log/faults" ]; then
    cat "$log/faults"
    bad=$(grep -c '^[a-z]* /' "$log/faults")
    echo "every sample: $((count - bad)) passed, $bad failed"
    exit 1
fi
echo "every sample: $count passed, 0 failed"
