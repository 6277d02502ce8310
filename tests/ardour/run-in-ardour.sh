#!/usr/bin/env bash
# Runs one of the Ardour test scripts on a copy of the built plug-in, in headless Ardour 7
# (ardour7-lua), with a private HOME and plug-in path so that nothing installed on the machine is
# seen and nothing of the user's is touched.
#   run-in-ardour.sh ARDOUR_LUA VST3_SCANNER SCRIPT FORMAT BUNDLE PLUGIN_ID [SCRIPT ARGUMENTS...]
# FORMAT: LV2 or VST3; BUNDLE: the built Name.lv2 or Name.vst3; PLUGIN_ID: the LV2 URI or the
# VST3 plug-in's name. The script gets SESSION_DIR, then FORMAT and PLUGIN_ID (session_roundtrip.lua)
# or PLUGIN_ID alone (damaged_state.lua), then the extra arguments.
set -euo pipefail
ardour_lua=$1 scanner=$2 script=$3 format=$4 bundle=$5 plugin_id=$6
shift 6
bundle=$(cd "$bundle" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/lv2"

# The plug-in's JUCE runtime connects to the X display ":0" when DISPLAY is unset; point it at one
# that does not exist so it runs without any display, whatever else runs on the machine.
display=4242
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
export DISPLAY=":$display"

if [ "$format" = LV2 ]; then
    cp -a "$bundle" "$work/lv2/"
    export LV2_PATH="$work/lv2"
else
    # Ardour reads VST3 plug-ins from ~/.vst3 through its scanner's cache, and ignores a cache entry
    # made within the same second as the module's time: copy with the build's timestamps, then scan.
    mkdir -p "$HOME/.vst3"
    cp -a "$bundle" "$HOME/.vst3/"
    export LV2_PATH="$work/lv2"
    # The scanner finds Ardour's libraries beside itself only through the library path.
    LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -q "$HOME/.vst3/$(basename "$bundle")" >"$work/scan.log" 2>&1 ||
        { cat "$work/scan.log"; echo "FAIL: the VST3 scanner did not take the bundle"; exit 1; }
fi

args=("$work/session")
[ "$(basename "$script")" = session_roundtrip.lua ] && args+=("$format")
args+=("$plugin_id" "$@")
status=0
"$ardour_lua" -- "$script" "${args[@]}" >"$work/ardour.log" 2>&1 || status=$?
# Ardour's own chatter (missing MIDI synths, name files) is left out; the script's lines and any
# error are kept.
grep -E '^(\[ *[0-9.]+s\]|case:|  |channel|PASS|FAIL|Error|.*(error|Segmentation|Abort))' "$work/ardour.log" || true
if [ "$status" -ne 0 ] && ! grep -q '^FAIL' "$work/ardour.log"; then
    echo "FAIL: ardour7-lua ended with status $status (a crash if above 128)"
fi
exit "$status"
