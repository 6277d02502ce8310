#!/bin/sh
# Runs a fuzz target's launcher for a fixed number of inputs with a fixed random seed from a fresh
# working corpus, so that every run does the same work:
#     run-bounded.sh LAUNCHER WORK_DIR RUNS
# New inputs go to WORK_DIR/corpus, a failing input to WORK_DIR/artifacts.
set -eu
launcher=$1 work=$2 runs=$3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
exec "$launcher" -runs="$runs" -seed=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
