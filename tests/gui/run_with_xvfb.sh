#!/bin/sh
# Runs a command inside a private virtual X server. Display numbers start at 100, as xvfb-run's do:
# every other test executable runs without DISPLAY, and the framework then connects to ":0" and exits
# when a server there goes away. A number another server holds (or takes first, when tests start at
# the same time under ctest -j) makes Xvfb exit, and the next number is tried; -displayfd tells when
# the server is ready. -noreset keeps atoms defined by one client alive for the next.
# Usage: run_with_xvfb.sh <command> [arguments...]
set -u
dir=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT

display=100
while :; do
    : >"$dir/display"
    Xvfb ":$display" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
    server=$!
    tries=0
    while [ ! -s "$dir/display" ] && kill -0 "$server" 2>/dev/null && [ "$tries" -le 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    [ -s "$dir/display" ] && break
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
    display=$((display + 1))
    if [ "$display" -ge 200 ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
done

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
