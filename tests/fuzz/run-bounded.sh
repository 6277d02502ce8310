#!/bin/sh
# Runs a fuzz target's launcher for a fixed number of inputs with a fixed random seed from a fresh
# working corpus, so that every run does the same work:
#     run-bounded.sh LAUNCHER WORK_DIR RUNS
# New inputs go to WORK_DIR/corpus, a failing input to WORK_DIR/artifacts, libFuzzer's progress to
# WORK_DIR/fuzz.log. Only the end of that log is printed: thousands of progress lines would bury the
# report of a failure. A failure also writes WORK_DIR/failure.txt (the report and the failing input
# in base64, to replay it elsewhere), which the test command prints again at its end.
set -eu
launcher=$1 work=$2 runs=$3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"

status=0
"$launcher" -runs="$runs" -seed=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
    > "$work/fuzz.log" 2>&1 || status=$?

if [ "$status" -eq 0 ]; then
    tail -n 8 "$work/fuzz.log"
    exit 0
fi

{
    echo "== $(basename "$work"): the fuzzer exited with $status; the end of its log:"
    tail -n 80 "$work/fuzz.log"
    for input in "$work"/artifacts/*; do
        [ -f "$input" ] || continue
        echo "== failing input $(basename "$input"), $(wc -c < "$input") bytes, base64:"
        if [ "$(wc -c < "$input")" -le 65536 ]; then
            base64 -w 100 "$input"
        else
            echo "(too long to print; kept in $input)"
        fi
    done
} > "$work/failure.txt"
cat "$work/failure.txt"
exit "$status"
