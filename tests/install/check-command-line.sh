#!/usr/bin/env bash
# auralith-render follows the usual command-line conventions, which packaging tools (help2man) and
# scripts rely on: --help and --version print to standard output and exit 0, a wrong command line
# exits 2 with a hint on standard error, and output that cannot be written fails the run.
# Usage: check-command-line.sh RENDER VERSION
set -euo pipefail
render=$(realpath "$1") version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# arguments | exit code | first line of standard output (regex, empty: no output) | standard error (regex, empty: none)
cases=(
    "--version|0|^auralith-render \\(Auralith Reverb\\) ${version//./\\.}\$|"
    "--help|0|^Usage: auralith-render |"
    "-h|0|^Usage: auralith-render |"
    "--list-presets --version|0|^auralith-render \\(Auralith Reverb\\) |"
    "--bogus|2||Try 'auralith-render --help' for more information"
    "|2||Try 'auralith-render --help' for more information"
    "--version extra|2||Try 'auralith-render --help' for more information"
    "--block 0 --demo x.wav|2||Try 'auralith-render --help' for more information"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r args code out err <<<"$entry"
    status=0
    # shellcheck disable=SC2086 # the arguments are a list
    (cd "$work" && "$render" $args >"$work/out" 2>"$work/err") || status=$?
    problem=""
    [ "$status" -eq "$code" ] || problem+=" exit code $status (expected $code);"
    if [ -z "$out" ]; then
        [ ! -s "$work/out" ] || problem+=" unexpected standard output;"
    else
        grep -qE -- "$out" <<<"$(head -n 1 "$work/out")" || problem+=" standard output does not start with /$out/;"
    fi
    if [ -z "$err" ]; then
        [ ! -s "$work/err" ] || problem+=" unexpected standard error;"
    else
        grep -qE -- "$err" "$work/err" || problem+=" standard error lacks /$err/;"
    fi
    if [ -n "$problem" ]; then
        echo "auralith-render $args:$problem"
        sed 's/^/    out: /' "$work/out" | head -n 5
        sed 's/^/    err: /' "$work/err" | head -n 5
        fail=1
    fi
done

# The help text names both conventional options, so that help2man's manual lists them.
help=$("$render" --help)
for option in --help --version; do
    grep -qE -- "^ +(-h, )?$option " <<<"$help" || { echo "--help does not list $option"; fail=1; }
done

# Output that cannot be written is a failure, not a silent success.
for args in --version --help; do
    status=0
    "$render" "$args" >/dev/full 2>"$work/err" || status=$?
    if [ "$status" -ne 1 ]; then
        echo "auralith-render $args >/dev/full: exit code $status (expected 1)"
        fail=1
    fi
done

[ "$fail" -eq 0 ] && echo "auralith-render follows the command-line conventions (${#cases[@]} cases, version $version)"
exit "$fail"
