#!/bin/sh
# every_sample_test.sh SHARED VISTREL COMMAND...: runs each COMMAND (id, text, print or rtf) on every shared
# sample, the hostile ones too, in the sanitizer build. Each run must end in success or in a clear error: an exit
# of 1 with a message, never a sanitizer's report, a signal, or more than a minute. A print or rtf run that
# succeeds leaves exactly the file it was asked for, not empty; one that fails leaves nothing at all. Where the
# shared folder is absent it skips with a word (exit 77), unless CI is set, where that is a failure.
# EVERY_SAMPLE_JOBS sets how many files run at once (8).
for argument in "$@"; do
    case $argument in -*) echo "usage: $0 SHARED VISTREL COMMAND..." >&2; exit 2 ;; esac  # no options: never a folder named -x
done
shared=${VISTREL_SHARED:-$1}
vistrel=$2
shift 2
commands="$*"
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
# The view window's options and the PDF printer's settings live in a configuration home of the run's own.
export XDG_CONFIG_HOME="$log/config"
mkdir -p "$XDG_CONFIG_HOME"
export EVERY_SAMPLE_LOG="$log" EVERY_SAMPLE_COMMANDS="$commands"
# One line per run that did not end well, as "COMMAND FILE: what happened".
find "$samples" -type f ! -name '*.expected' ! -name '*.tsv' ! -name '*.md' -print0 |
    xargs -0 -n 1 -P "${EVERY_SAMPLE_JOBS:-8}" sh -c '
        for command in $EVERY_SAMPLE_COMMANDS; do
            made=""
            case $command in
                print) made=out.pdf ;;
                rtf) made=out.rtf ;;
            esac
            into=""
            [ -z "$made" ] || { dir=$(mktemp -d "$EVERY_SAMPLE_LOG/out.XXXXXX"); into="$dir/$made"; }
            # The leak checker itself sometimes fails under load ("Tracer caught signal 11"), which says
            # nothing of the run: such a run is made again, and a second time without the leak checker.
            for attempt in 1 2 3; do
                [ "$attempt" = 3 ] && leaks=detect_leaks=0 || leaks=""
                [ -z "$made" ] || rm -rf "$dir"/* "$dir"/.[!.]* 2>/dev/null
                out=$(ASAN_OPTIONS="$ASAN_OPTIONS${leaks:+:$leaks}" timeout 60 "$0" "$command" "$1" ${into:+"$into"} \
                    2>&1 >/dev/null)
                status=$?
                [ "$status" = 86 ] && echo "$out" | grep -q "LeakSanitizer has encountered a fatal error" || break
            done
            case $status in
                0) ;;
                1) [ -n "$out" ] || echo "$command $1: failed without a message" ;;
                124) echo "$command $1: still running after a minute" ;;
                86) echo "$command $1: sanitizer report:"; echo "$out" | head -20 ;;
                *) echo "$command $1: exit $status"; echo "$out" | head -5 ;;
            esac
            [ -n "$made" ] || continue
            left=$(ls -A "$dir")
            if [ "$status" = 0 ]; then
                [ "$left" = "$made" ] && [ -s "$dir/$made" ] || echo "$command $1: succeeded but left \"$left\""
            elif [ "$status" = 1 ] && [ -n "$left" ]; then
                echo "$command $1: failed and left \"$left\""
            fi
            rm -rf "$dir"
        done' "$vistrel" >"$log/faults"
count=$(find "$samples" -type f ! -name '*.expected' ! -name '*.tsv' ! -name '*.md' | wc -l)
if [ -s "$log/faults" ]; then
    cat "$log/faults"
    bad=$(grep '^[a-z]* /' "$log/faults" | sed 's/: .*//' | sort -u | wc -l)
    echo "every sample ($commands): $bad runs failed of $count files"
    exit 1
fi
echo "every sample ($commands): $count files passed"
