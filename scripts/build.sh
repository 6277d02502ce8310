#!/usr/bin/env bash
# Configures (once) and builds the given targets, or everything, in build/ (Release, Ninja).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache keys on paths relative to the checkout, so another clone of the repository reuses its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="$root/build"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$@"}
