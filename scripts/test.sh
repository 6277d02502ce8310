#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Ends with ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
# Warnings in our own sources fail every build of the test command (JUCE's modules keep their flags).
export AURALITH_WARNINGS_AS_ERRORS=ON
"$root/scripts/build.sh"

# The sanitizer builds of the tests, the bounded fuzz runs and the variant builds of the engine's
# paths (plain lanes, baseline hot loops) print their own summary; the command's result covers them
# and the main tests.
sanitizers=0
"$root/scripts/sanitizers.sh" || sanitizers=$?
variants=0
"$root/scripts/variants.sh" || variants=$?

cd "$root/build"
tests=0
ctest --output-on-failure --timeout 1500 -j "$(nproc)" || tests=$?

# A fuzz run that failed left its report; repeat it here, where the output ends.
for report in "$root"/build-asan/tests/fuzz/*/failure.txt; do
    if [ -f "$report" ]; then cat "$report"; fi
done
[ "$tests" -eq 0 ] && [ "$sanitizers" -eq 0 ] && [ "$variants" -eq 0 ]
