#!/usr/bin/env bash
# Builds the tests with clang's sanitizers and runs them (scripts/test.sh calls it):
#   asan  build-asan/: AddressSanitizer + UndefinedBehaviorSanitizer. Runs the engine, signal-chain,
#         processor, golden-render, soak and concurrency tests (clang builds only the x86-64 baseline
#         version of the hot loops, so the golden renders check that version here), and the fuzz targets from the committed seeds for a
#         fixed number of inputs (20 000 saved states, 10 000 scripts of host actions).
#   tsan  build-tsan/: ThreadSanitizer. Runs the tests in which another thread loads presets, moves
#         cut frequencies and restores state while the audio thread processes.
# Only the test programs are built (not the plug-in formats); ccache keeps rebuilds short.
#
#     scripts/sanitizers.sh [--configure-only] [asan] [tsan]      # both when none is named
set -euo pipefail
source "$(dirname "$0")/configure.sh"
jobs=$(nproc)

# Every finding fails the program that made it; nothing is suppressed.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# Debian's llvm-14 has the symbolizer (file and line numbers in reports) under its versioned name.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
    export TSAN_OPTIONS="$TSAN_OPTIONS:external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
fi

# configure BUILD_DIR SANITIZERS
configure() {
    CC=clang-14 CXX=clang++-14 configure_build "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_PROJECT_INCLUDE="$root/cmake/Sanitizers.cmake" -DAURALITH_SANITIZE="$2"
}

configure_only=0
if [ "${1:-}" = "--configure-only" ]; then
    configure_only=1
    shift
fi

failed=()

# run_tests BUILD_DIR AREA [ctest options...]
run_tests() {
    local build=$1 area=$2
    shift 2
    echo "== $(basename "$build"): tests/$area"
    ctest --test-dir "$build/tests/$area" --output-on-failure --timeout 1500 -j "$jobs" "$@" \
        || failed+=("$(basename "$build")/$area")
}

asan() {
    local build="$root/build-asan"
    configure "$build" "address;undefined"
    [ $configure_only -eq 0 ] || return 0
    cmake --build "$build" --parallel "$jobs" --target \
        engine_tests dsp_tests plugin_tests golden_tests soak_tests concurrency_tests fuzz_state fuzz_host_actions
    for area in engine dsp plugin golden soak fuzz; do
        run_tests "$build" "$area"
    done
}

tsan() {
    local build="$root/build-tsan"
    configure "$build" "thread"
    [ $configure_only -eq 0 ] || return 0
    cmake --build "$build" --parallel "$jobs" --target plugin_tests concurrency_tests
    run_tests "$build" plugin -R 'AnotherThread'
    run_tests "$build" soak -R '^Concurrency\.'
}

[ $# -gt 0 ] || set -- asan tsan
for kind in "$@"; do
    case "$kind" in
        asan|tsan) "$kind" ;;
        *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
    esac
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Sanitizer runs with failures: ${failed[*]}"
    exit 1
fi
[ $configure_only -eq 1 ] || echo "Sanitizer runs passed: $*"
