#!/usr/bin/env bash
# Configures (once) and builds the given targets, or everything, in build/ (Release, Ninja).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# ccache keys on paths relative to the checkout, so another clone of the repository reuses its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="$root/build"

# AURALITH_WARNINGS_AS_ERRORS=ON|OFF in the environment (the test command sets ON) is passed to
# the configuration, also of an existing build folder.
if [ ! -f "$build/build.ninja" ] || [ -n "${AURALITH_WARNINGS_AS_ERRORS:-}" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        ${AURALITH_WARNINGS_AS_ERRORS:+-DAURALITH_WARNINGS_AS_ERRORS="$AURALITH_WARNINGS_AS_ERRORS"} >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$@"}
