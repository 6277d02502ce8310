#!/usr/bin/env bash
# Instructions per stereo frame, counted by valgrind's callgrind (repeatable on a loaded machine), for
# each reverb engine and for the whole processor (default preset, 48 kHz, blocks of 256) with
# "colorWarmth" at 0 and at 50 %. Each figure is the count inside the probe's measured run (after a
# warm-up) divided by its frames; see benchmarks/BenchSupport.h.
#
#     scripts/callgrind.sh [-B build-dir] [probe ...]      # build-dir defaults to build/
#     scripts/callgrind.sh --baseline [probe ...]          # build-baseline/, without the AVX2 versions
#
# The hot loops have an AVX2 version that the loader picks when the processor has AVX2 (and valgrind
# passes that on); --baseline measures the x86-64 baseline version that other processors run.
#
# Probes: early, late, engines (both engines, the early output feeding the late reverb), processor,
# processor-warmth50, and processor-block64 and processor-warmth50-block64 (host blocks of 64; not run
# by default). The benchmark executables are built (Release) first when needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
configure_flags=()
if [ "${1:-}" = "-B" ]; then
    build=$(cd "$2" && pwd)
    shift 2
elif [ "${1:-}" = "--baseline" ]; then
    build="$root/build-baseline"
    configure_flags=(-DAURALITH_AVX2_CLONES=OFF)
    shift
fi
probes=("$@")
[ ${#probes[@]} -gt 0 ] || probes=(early late engines processor processor-warmth50)

command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure_flags[@]}"
fi
cmake --build "$build" --parallel 2 --target auralith_bench auralith_processor_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-20s %14s %10s\n' probe instructions per_frame
for probe in "${probes[@]}"; do
    case "$probe" in
        processor*) exe="$build/benchmarks/auralith_processor_bench" ;;
        *) exe="$build/benchmarks/auralith_bench" ;;
    esac
    out="$work/$probe.cg"
    report=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect=auralith_measured_run \
        --callgrind-out-file="$out" "$exe" --probe="$probe" 2>"$work/$probe.log") \
        || { cat "$work/$probe.log" >&2; exit 1; }
    frames=$(sed -n 's/^probe .* frames \([0-9]*\)$/\1/p' <<<"$report")
    total=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out" | head -n 1)
    awk -v p="$probe" -v t="$total" -v f="$frames" 'BEGIN { printf "%-20s %14d %10.1f\n", p, t, t / f }'
done
