#!/usr/bin/env bash
# CPU cost of Auralith Reverb's LV2 build against reverbs from Debian packages, all measured the same
# way by the project's measuring host (tools/bench-host, auralith-bench-host): each plug-in at 48 kHz,
# a fixed 60 s stereo signal in blocks of 64 and of 256 frames, only the processing loop timed (thread
# CPU time, flush-to-zero and denormals-are-zero cleared), 5 interleaved rounds of 3 passes so that load
# on the machine hits every plug-in alike. Prints a Markdown table of the median ns per stereo frame,
# the realtime factor and the ratio to Auralith Reverb with warmth off.
#
# Installs the build's packages (scripts/setup.sh) and the peer plug-ins (Debian packages, needs root
# or sudo), builds the LV2 bundle and the measuring host in build/ (scripts/build.sh;
# AURALITH_BUILD_DIR names another configured build folder).
#
# A last column gives the instructions per stereo frame of the same processing loop at block 256,
# counted by callgrind over 10 s of the signal, net of a pass-through plug-in (about a minute for all).
#
#     scripts/bench-peers.sh [--quick] [--ours] [--no-instructions]
#         --quick:           2 rounds of 1 pass, 20 s of the signal
#         --ours:            only Auralith Reverb's rows (to compare builds, e.g. AURALITH_BUILD_DIR=build-baseline
#                            for the x86-64 baseline version of the hot loops)
#         --no-instructions: no callgrind column
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${AURALITH_BUILD_DIR:-"$root/build"}
blocks=64,256
rounds=5
passes=3
seconds=60

instructions=1
ours_only=0
for arg in "$@"; do
    case "$arg" in
        --quick) rounds=2 passes=1 seconds=20 ;;
        --ours) ours_only=1 ;;
        --no-instructions) instructions=0 ;;
        *) echo "unknown option: $arg (--quick, --ours, --no-instructions)" >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh" >&2
# Calf Reverb is in calf-plugins; zita-rev1 as an LV2 plug-in is in guitarix-lv2 (Debian's zita-rev1 is
# a JACK program only).
packages=(calf-plugins guitarix-lv2 swh-lv2 mda-lv2 ardour-lv2-plugins)
[ $instructions -eq 0 ] || packages+=(x42-plugins valgrind)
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

targets=(AuralithReverb_LV2 auralith-bench-host)
if [ "$build" = "$root/build" ]; then
    "$root/scripts/build.sh" "${targets[@]}" >&2
else
    cmake --build "$build" --target "${targets[@]}" >&2
fi
config=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
host="$build/tools/bench-host/auralith-bench-host_artefacts/${config:-Release}/auralith-bench-host"
ours_uri=$(sed -n 's/^set(AURALITH_LV2_URI "\(.*\)")$/\1/p' "$root/cmake/AuralithPlugin.cmake")
lv2_folder="$build/AuralithReverb_artefacts/${config:-Release}/LV2"

# A private HOME keeps bundles in ~/.lv2 (an installed Auralith Reverb above all) out of the search.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Label | package | plug-in | settings (--set KEY=VALUE ...)
ours_rows=(
    "Auralith Reverb, default preset, warmth off|this repository|$ours_uri|--set colorWarmth=0"
    "Auralith Reverb, default preset, warmth 50 %|this repository|$ours_uri|--set colorWarmth=50"
)
peer_rows=(
    "Calf Reverb|calf-plugins|http://calf.sourceforge.net/plugins/Reverb|--set room_size=1 --set decay_time=1.2"
    "zita-rev1 stereo|guitarix-lv2|http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo|--set MID_RT60=1.2 --set LOW_RT60=1.5 --set IN_DELAY=25"
    "SWH Plate (mono in)|swh-lv2|http://plugin.org.uk/swh-plugins/plate|"
    "SWH GVerb (mono in)|swh-lv2|http://plugin.org.uk/swh-plugins/gverb|"
    "ACE Reverb|ardour-lv2-plugins|urn:ardour:a-reverb|"
    "MDA Ambience|mda-lv2|http://drobilla.net/plugins/mda/Ambience|"
)
rows=("${ours_rows[@]}")
[ $ours_only -eq 1 ] || rows+=("${peer_rows[@]}")
passthrough="http://gareus.org/oss/lv2/stereoroute"

# The measuring host's arguments for one row: PLUGIN --label LABEL [--set ...].
row_args() {
    local label package uri settings
    IFS='|' read -r label package uri settings <<<"$1"
    # shellcheck disable=SC2086 # settings is a list of options
    printf '%s\n' "$uri" --label "$label" $settings
}

run_host() { HOME="$home" "$host" --lv2-path "$lv2_folder" "$@"; }

args=()
for row in "${rows[@]}"; do
    mapfile -t row_part < <(row_args "$row")
    args+=("${row_part[@]}")
done
echo "Measuring ${#rows[@]} plug-ins at blocks $blocks, $rounds rounds of $passes passes over $seconds s..." >&2
table=$(run_host --block "$blocks" --rounds "$rounds" --passes "$passes" --seconds "$seconds" "${args[@]}")

# instructions_per_frame PLUGIN-ARGS...: instructions per frame that the measuring host's processing
# loop spends on the first $cg_seconds s of the signal at block 256.
cg_seconds=10
instructions_per_frame() {
    local out="$home/callgrind.out"
    rm -f "$out"
    HOME="$home" valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*processSignal*' \
        --callgrind-out-file="$out" "$host" --lv2-path "$lv2_folder" --block 256 --rounds 1 --passes 1 \
        --seconds "$cg_seconds" "$@" >/dev/null 2>&1 || { echo "callgrind failed: $*" >&2; return 1; }
    sed -n 's/^summary: *//p' "$out" | awk -v f=$((cg_seconds * 48000)) '{ printf "%.3f", $1 / f }'
}
declare -A counted
if [ $instructions -eq 1 ]; then
    echo "Counting instructions (callgrind)..." >&2
    base=$(instructions_per_frame "$passthrough")
    for row in "${rows[@]}"; do
        mapfile -t row_part < <(row_args "$row")
        total=$(instructions_per_frame "${row_part[@]}")
        counted[${row%%|*}]=$(awk -v t="$total" -v b="$base" 'BEGIN { printf "%.0f", t - b }')
    done
fi

# The package of each row goes after its label, the instruction count at its end.
extra() { [ $instructions -eq 0 ] || echo "$1"; }
echo
while IFS= read -r line; do
    case "$line" in
        "| Plug-in |"*) echo "| Plug-in | Package |${line#| Plug-in |}$(extra " Instructions per frame @256 |")" ;;
        "|---|"*) echo "|---|---|${line#|---|}$(extra "---:|")" ;;
        "| "*)
            for row in "${rows[@]}"; do
                IFS='|' read -r label package _ <<<"$row"
                if [[ "$line" == "| $label |"* ]]; then
                    echo "| $label | $package |${line#"| $label |"}$(extra " ${counted[$label]} |")"
                fi
            done ;;
        *) echo "$line" ;;
    esac
done <<<"$table"
[ $instructions -eq 0 ] || echo "Instructions: callgrind over the processing loop at block 256 and ${cg_seconds} s of" \
    "the signal, net of a pass-through plug-in (x42 stereoroute, $(printf '%.0f' "$base") per frame)."
