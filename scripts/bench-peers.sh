#!/usr/bin/env bash
# CPU cost of Auralith Reverb's LV2 build against reverbs from Debian packages, all measured the same
# way: the block host (../shared/bench/blockhost.c) reads a 60 s, 48 kHz stereo test signal into
# memory and runs each plug-in over it in blocks of 256 frames, timing only the processing loop
# (median of 5 passes, thread CPU time); callgrind counts the instructions of that loop, from which
# the same run through a pass-through plug-in is subtracted. Prints a Markdown table.
#
# Installs the peer plug-ins and the tools it needs (Debian packages, needs root or sudo), builds the
# LV2 bundle in build/ (scripts/build.sh; AURALITH_BUILD_DIR names another configured build folder)
# and the block host in <build>/bench-peers/.
#
#     scripts/bench-peers.sh [--quick] [--ours]
#         --quick: callgrind over the first 10 s only
#         --ours:  only Auralith Reverb's rows (to compare builds, e.g. AURALITH_BUILD_DIR=build-baseline
#                  for the x86-64 baseline version of the hot loops)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_src=${AURALITH_BENCH_DIR:-"$root/../shared/bench"}
build=${AURALITH_BUILD_DIR:-"$root/build"}
work="$build/bench-peers"
block=256
passes=5
callgrind_input=in60

ours_only=0
for arg in "$@"; do
    case "$arg" in
        --quick) callgrind_input=in10 ;;
        --ours) ours_only=1 ;;
        *) echo "unknown option: $arg (--quick, --ours)" >&2; exit 2 ;;
    esac
done

packages=(calf-plugins guitarix-lv2 swh-lv2 mda-lv2 ardour-lv2-plugins x42-plugins
          valgrind sox liblilv-dev libsndfile1-dev lv2-dev pkg-config gcc)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ "$build" = "$root/build" ]; then
    "$root/scripts/build.sh" AuralithReverb_LV2 >&2
else
    cmake --build "$build" --target AuralithReverb_LV2 >&2
fi
ours_uri=$(sed -n 's/^set(AURALITH_LV2_URI "\(.*\)")$/\1/p' "$root/cmake/AuralithPlugin.cmake")
export LV2_PATH="$build/AuralithReverb_artefacts/Release/LV2:/usr/lib/lv2"

mkdir -p "$work"
gcc -O2 -g -Wall -o "$work/blockhost" "$bench_src/blockhost.c" $(pkg-config --cflags --libs lilv-0 sndfile) -lm
[ -f "$work/in/in60.wav" ] || (cd "$work" && sh "$bench_src/make_input.sh" in >&2)

frames_of() { soxi -s "$work/in/$1.wav"; }

# Label | package | URI | input file | parameters (-p NAME=VALUE ...)
plugins=(
    "Auralith Reverb, default preset, warmth off|this repository|$ours_uri|in60|"
    "Auralith Reverb, default preset, warmth 50 %|this repository|$ours_uri|in60|-p colorWarmth=50"
    "Calf Reverb|calf-plugins|http://calf.sourceforge.net/plugins/Reverb|in60|"
    "zita-rev1 stereo|guitarix-lv2|http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo|in60|"
    "SWH Plate (mono in)|swh-lv2|http://plugin.org.uk/swh-plugins/plate|in60_mono|"
    "SWH GVerb (mono in)|swh-lv2|http://plugin.org.uk/swh-plugins/gverb|in60_mono|"
    "ACE Reverb|ardour-lv2-plugins|urn:ardour:a-reverb|in60|"
    "MDA Ambience|mda-lv2|http://drobilla.net/plugins/mda/Ambience|in60|"
)
[ $ours_only -eq 0 ] || plugins=("${plugins[@]:0:2}")
passthrough="http://gareus.org/oss/lv2/stereoroute"

# instructions INPUT URI [params...]: instructions spent in the block host's processing loop.
instructions() {
    local input=$1 uri=$2
    shift 2
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=process_all --callgrind-out-file="$out" \
        "$work/blockhost" -b "$block" -i "$work/in/$input.wav" "$@" "$uri" >/dev/null 2>&1
    sed -n 's/^summary: *//p' "$out"
}

# field NAME LINE: a value of the block host's result line.
field() { sed -n "s/.*[[:space:]]$1=\([^ ]*\).*/\1/p" <<<"$2"; }

input_for_callgrind() { [ "$callgrind_input" = in60 ] && echo "$1" || echo "${1/in60/in10}"; }

echo "Pass-through baseline ($passthrough)..." >&2
base_stereo=$(instructions "$(input_for_callgrind in60)" "$passthrough")
frames_cg=$(frames_of "$(input_for_callgrind in60)")

echo
echo "| Plug-in | Package | CPU time for 60 s | Realtime factor | Instructions per stereo frame |"
echo "|---|---|---:|---:|---:|"
for entry in "${plugins[@]}"; do
    IFS='|' read -r label package uri input params <<<"$entry"
    echo "Measuring $label..." >&2
    # shellcheck disable=SC2086 # params is a list of options
    result=$("$work/blockhost" -b "$block" -r "$passes" -i "$work/in/$input.wav" $params "$uri" 2>/dev/null)
    # shellcheck disable=SC2086
    total=$(instructions "$(input_for_callgrind "$input")" "$uri" $params)
    per_frame=$(awk -v t="$total" -v b="$base_stereo" -v f="$frames_cg" 'BEGIN { printf "%.0f", (t - b) / f }')
    printf '| %s | %s | %.3f s | %s× | %s |\n' "$label" "$package" "$(field cpu_med_s "$result")" \
        "$(field rt_factor "$result")" "$per_frame"
done
echo
echo "Block host at $block frames per run() call, median of $passes passes; instructions counted by callgrind" \
     "over $(( frames_cg / 48000 )) s of the signal, net of a pass-through plug-in (x42 stereoroute," \
     "$(awk -v b="$base_stereo" -v f="$frames_cg" 'BEGIN { printf "%.0f", b / f }') per frame)."
