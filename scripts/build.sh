#!/usr/bin/env bash
# Configures (once) and builds the given targets, or everything, in build/ (Release, Ninja).
set -euo pipefail
source "$(dirname "$0")/configure.sh"
build="$root/build"

configure_build "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$@"}
