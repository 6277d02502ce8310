#!/bin/sh
# Starts the Standalone app, waits for its window, closes the window as a user would and expects the
# app to quit cleanly. Needs an X display (ctest runs it through run_with_xvfb.sh, whose server keeps
# the atoms defined by "prepare").
# Usage: standalone_smoke.sh <Standalone executable> <x11-window-probe>
set -u
app=$1
probe=$2
title="Auralith Reverb"

# A private home and configuration folder keep the app's and the editor's settings files out of the
# user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

"$probe" prepare || exit 1

HOME=$home XDG_CONFIG_HOME=$home/.config "$app" &
pid=$!

if ! found=$("$probe" wait "$title" 30); then
    echo "FAIL: the app showed no window"
    kill "$pid" 2>/dev/null
    exit 1
fi
echo "window shown: $found"

"$probe" close "${found%% *}"

tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 150 ]; then
        echo "FAIL: the app did not quit within 15 s of closing its window"
        kill -9 "$pid"
        exit 1
    fi
    sleep 0.1
done

status=0
wait "$pid" || status=$?
echo "app exited with status $status"
exit "$status"
