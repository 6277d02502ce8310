#!/bin/sh
# Runs a command inside a private virtual X server. Xvfb picks a free display number itself
# (-displayfd), so any number of these can start at the same time (ctest -j). -noreset keeps atoms
# defined by one client alive for the next.
# Usage: run_with_xvfb.sh <command> [arguments...]
set -u
dir=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!

tries=0
while [ ! -s "$dir/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
DISPLAY=":$(cat "$dir/display")" "$@" || status=$?
exit "$status"
