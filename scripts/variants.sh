#!/usr/bin/env bash
# Builds the engine and golden-render tests in the variants of the engine's paths that the main build
# does not run, and runs them (scripts/test.sh calls it):
#   plain-lanes  build-plain-lanes/: float4 as plain arrays (SIMD_FLOAT4_SSE2=0), the portable lane code,
#                with the hot loops in one version.
#   baseline     build-baseline/: the hot loops in their x86-64 baseline version only
#                (-DAURALITH_AVX2_CLONES=OFF), which processors without AVX2 run; the main build runs
#                the AVX2 version where the processor has it.
# The variant definitions reach the project's own sources only, so JUCE's module objects come from
# the compiler cache the main build filled; only the two test programs are built.
#
#     scripts/variants.sh [--configure-only] [plain-lanes] [baseline]      # both when none is named
set -euo pipefail
source "$(dirname "$0")/configure.sh"
jobs=$(nproc)

configure_only=0
if [ "${1:-}" = "--configure-only" ]; then
    configure_only=1
    shift
fi

failed=()

# variant NAME [cmake options...]
variant() {
    local name=$1
    shift
    local build="$root/build-$name"
    configure_build "$build" -DCMAKE_BUILD_TYPE=Release "$@"
    [ $configure_only -eq 0 ] || return 0
    cmake --build "$build" --parallel "$jobs" --target engine_tests golden_tests
    for area in engine golden; do
        echo "== $(basename "$build"): tests/$area"
        ctest --test-dir "$build/tests/$area" --output-on-failure --timeout 1500 -j "$jobs" \
            || failed+=("$(basename "$build")/$area")
    done
}

[ $# -gt 0 ] || set -- plain-lanes baseline
for name in "$@"; do
    case "$name" in
        plain-lanes) variant plain-lanes -DCMAKE_PROJECT_INCLUDE="$root/cmake/Variants.cmake" -DAURALITH_VARIANT=plain-lanes ;;
        baseline) variant baseline -DAURALITH_AVX2_CLONES=OFF ;;
        *) echo "unknown variant: $name (plain-lanes or baseline)" >&2; exit 2 ;;
    esac
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Variant runs with failures: ${failed[*]}"
    exit 1
fi
[ $configure_only -eq 1 ] || echo "Variant runs passed: $*"
