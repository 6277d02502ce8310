#!/usr/bin/env bash
# Checks what an LV2 host learns about the built bundle: lilv's lv2info for the plug-in, its class and
# audio ports, and the bundle's description for the 27 parameters (lv2info does not list LV2 patch
# parameters). Usage: check-lv2info.sh LV2INFO BUNDLE_DIR PLUGIN_URI
set -euo pipefail
lv2info=$1 bundle=$2 uri=$3

# A private search path holding only the built bundle and LV2's core vocabulary (for class names).
search=$(mktemp -d)
trap 'rm -rf "$search"' EXIT
ln -s "$bundle" "$search/$(basename "$bundle")"
[ -d /usr/lib/lv2/core.lv2 ] && ln -s /usr/lib/lv2/core.lv2 "$search/core.lv2"
out=$(LV2_PATH="$search" HOME="$search" "$lv2info" "$uri" 2>&1)

fail=0
expect() {
    if ! grep -qE -- "$1" <<<"$out"; then
        echo "lv2info output lacks: $1"
        fail=1
    fi
}
expect "^$uri\$"
expect "Name: +Auralith Reverb\$"
expect "Class: +Reverb Plugin$"
expect "Author: +Orvane\$"
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do expect "Symbol: +$symbol\$"; done
audio_ports=$(grep -c 'lv2core#AudioPort' <<<"$out" || true)
if [ "$audio_ports" -ne 4 ]; then
    echo "expected 4 audio ports, lv2info shows $audio_ports"
    fail=1
fi

# id|label|minimum|maximum|default, in the units of the parameter.
expected='verbAlgo|Algorithm|0|20|1
focusStrength|Strength|0|100|0
focusRecovery|Recovery|10|1200|150
preDelay|PreDelay|0|250|0
decay|Decay|0.1|6|1.5
diffusion|Diffuse|0|100|60
colorAir|Air|0|100|0
colorWarmth|Warmth|0|100|0
roomSize|Space Size|0|100|50
width|Space Width|0|100|100
dampingHiFreq|Freq|1000|20000|6000
dampingHiMult|Mult|0|1|0.5
dampingLoFreq|Freq|20|1000|200
dampingLoMult|Mult|0|1|0.3
modRate|Rate|0.02|5|0.2
modDepth|Depth|0|100|40
eqHiCut|HiCut|1000|20000|12000
eqLoCut|LoCut|20|1000|100
earlySend|ER Send|0|1|0.7
earlyLvl|ER Lvl|0|1|0.7
lateLvl|Late Lvl|0|1|0.9
inHiCut|In Hi-Cut|1000|20000|20000
inLoCut|In Lo-Cut|20|1000|20
inputGain|IN|-24|24|0
mix|MIX|0|100|100
outputGain|OUT|-24|24|0
pageNum|Page|0|1|0'

# The bundle's parameter blocks as id|label|minimum|maximum|default.
described=$(awk '
    /^plug:[A-Za-z]+$/ { id = substr($0, 6); label = ""; def = ""; min = ""; next }
    id != "" && /rdfs:label/ { match($0, /"[^"]*"/); label = substr($0, RSTART + 1, RLENGTH - 2) }
    id != "" && /lv2:default/ { def = $2 }
    id != "" && /lv2:minimum/ { min = $2 }
    id != "" && /lv2:maximum/ { print id "|" label "|" min "|" $2 "|" def; id = "" }
' "$bundle/dsp.ttl")

while IFS='|' read -r id label min max def; do
    row=$(grep -E "^$id\|" <<<"$described" || true)
    if [ -z "$row" ]; then
        echo "parameter $id is not described"
        fail=1
        continue
    fi
    IFS='|' read -r _ got_label got_min got_max got_def <<<"$row"
    if [ "$got_label" != "$label" ] ||
       ! awk -v a="$got_min,$got_max,$got_def" -v b="$min,$max,$def" 'BEGIN {
            split(a, x, ","); split(b, y, ",");
            for (i = 1; i <= 3; ++i) if ((x[i] - y[i]) > 1e-4 || (y[i] - x[i]) > 1e-4) exit 1 }'; then
        echo "parameter $id: described as '$got_label' $got_min..$got_max default $got_def, expected '$label' $min..$max default $def"
        fail=1
    fi
done <<<"$expected"

if [ "$(grep -c . <<<"$described")" -ne 27 ]; then
    echo "expected 27 parameters in the bundle, found: $(cut -d'|' -f1 <<<"$described" | tr '\n' ' ')"
    fail=1
fi

if [ "$fail" -ne 0 ]; then
    echo "---- lv2info output ----"
    echo "$out"
    exit 1
fi
echo "lv2info describes $uri (class Reverb Plugin, 4 audio ports); the bundle describes all 27 parameters"
