#!/usr/bin/env bash
# The long soak: ten minutes (or the number of seconds given) of audio at 48 kHz through the whole
# processor with every parameter automated at random (fixed seed), random block sizes and a preset
# change every few seconds; then the tail must fall below -200 dBFS within 30 s. The test command runs
# the same test for one minute. Builds soak_tests in the Release build (build/) first.
#
#     scripts/soak.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build.sh" soak_tests
AURALITH_SOAK_SECONDS="${1:-600}" "$root/build/tests/soak/soak_tests" --gtest_filter='Soak.*'
