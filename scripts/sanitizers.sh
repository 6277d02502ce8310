#!/usr/bin/env bash
# Builds the tests with clang's sanitizers and runs them (scripts/test.sh calls it):
#   asan  build-asan/: AddressSanitizer + UndefinedBehaviorSanitizer. Runs the engine, signal-chain,
#         processor and soak tests, and each fuzz target for 20 000 inputs from the committed seeds.
#   tsan  build-tsan/: ThreadSanitizer. Runs the tests in which another thread loads presets, moves
#         cut frequencies and restores state while the audio thread processes.
# Only the test programs are built (not the plug-in formats); ccache keeps rebuilds short.
#
#     scripts/sanitizers.sh [--build-only] [asan] [tsan]      # both when none is named
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
suppressions="$root/tests/fuzz/suppressions"

# Every finding fails the program that made it. Suppressions cover findings inside JUCE and the
# system libraries only (see the files for why each is there).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
# Debian's llvm-14 has the symbolizer (file and line numbers in reports) under its versioned name.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
    export TSAN_OPTIONS="$TSAN_OPTIONS:external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
fi

# configure BUILD_DIR SANITIZERS
configure() {
    if [ ! -f "$1/build.ninja" ]; then
        CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$1" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_PROJECT_INCLUDE="$root/cmake/Sanitizers.cmake" \
            -DAURALITH_SANITIZE="$2"
    fi
}

build_only=0
if [ "${1:-}" = "--build-only" ]; then
    build_only=1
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
    cmake --build "$build" --parallel "$jobs" --target \
        engine_tests dsp_tests plugin_tests soak_tests concurrency_tests fuzz_state fuzz_host_actions
    [ $build_only -eq 0 ] || return 0
    for area in engine dsp plugin soak fuzz; do
        run_tests "$build" "$area"
    done
}

tsan() {
    local build="$root/build-tsan"
    configure "$build" "thread"
    cmake --build "$build" --parallel "$jobs" --target plugin_tests concurrency_tests
    [ $build_only -eq 0 ] || return 0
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
[ $build_only -eq 1 ] || echo "Sanitizer runs passed: $*"
