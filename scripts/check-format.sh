#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format-14 makes of it with the repository's
# .clang-format; lists those files and how to fix them. Without git (an unpacked source tree) it checks
# every .cpp and .h under src, tools, tests and benchmarks.
#
#     scripts/check-format.sh [--fix]     # --fix rewrites the files instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format-14}

if ! command -v "$format" >/dev/null; then
    echo "check-format: $format is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find src tools tests benchmarks -name '*.cpp' -o -name '*.h' | sort)
fi

if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

drifted=()
for f in "${files[@]}"; do
    "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || drifted+=("$f")
done

if [ ${#drifted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${drifted[@]}" >&2
    echo "check-format: ${#drifted[@]} of ${#files[@]} files differ from .clang-format; run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
