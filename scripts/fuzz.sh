#!/usr/bin/env bash
# Runs the fuzz targets for as long as asked, one after the other, in the AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/, shared with scripts/sanitizers.sh, which the test
# command runs with a fixed number of inputs per target). The corpus of each target grows across runs
# in build-asan/fuzz/<target>/corpus; an input that fails lands in build-asan/fuzz/<target>/artifacts
# (replay it with `build-asan/tests/fuzz/<target> FILE`).
#
#     scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]    # default: 600 s each, fuzz_state fuzz_host_actions
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"

seconds=${1:-600}
shift $(( $# > 0 ? 1 : 0 ))
[ $# -gt 0 ] || set -- fuzz_state fuzz_host_actions

"$root/scripts/sanitizers.sh" --configure-only asan
cmake --build "$build" --parallel "$(nproc)" --target "$@"

status=0
for target in "$@"; do
    work="$build/fuzz/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    echo "== $target for $seconds s (corpus: $work/corpus)"
    "$build/tests/fuzz/run-$target.sh" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" || status=1
done
exit $status
