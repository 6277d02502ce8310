#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and its offline renderer, installs the LV2
# and VST3 bundles for this user, renders the built-in demo through the default room (Classic Room M)
# with auralith-render, draws that room's report and says where everything is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
artefacts="$build/AuralithReverb_artefacts/Release"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" AuralithReverb_LV2 AuralithReverb_VST3 AuralithReverb_Standalone auralith-render

mkdir -p "$HOME/.lv2" "$HOME/.vst3"
rm -rf "$HOME/.lv2/Auralith Reverb.lv2" "$HOME/.vst3/Auralith Reverb.vst3"
cp -R "$artefacts/LV2/Auralith Reverb.lv2" "$HOME/.lv2/"
cp -R "$artefacts/VST3/Auralith Reverb.vst3" "$HOME/.vst3/"

out="$root/out"
mkdir -p "$out"
wav="$out/demo-reverb.wav"
report="$out/demo-room-report.png"
summary=$("$build/tools/render/auralith-render" --demo "$wav" --report "$report")
echo "$summary"

# The renderer's summary line reads "wrote FILE: <length> s (...), ..., peak <level> dBFS, ...".
length=$(sed -n 's/^wrote .*: \([0-9.]* s\) (.*/\1/p' <<<"$summary")
peak=$(sed -n 's/.*peak \([-0-9.]* dBFS\).*/\1/p' <<<"$summary")

cat <<MSG

Rendered demo:    $wav
                  length $length, peak $peak
Room report:      $report
LV2 bundle:       $HOME/.lv2/Auralith Reverb.lv2
VST3 bundle:      $HOME/.vst3/Auralith Reverb.vst3
Standalone app:   $artefacts/Standalone/Auralith Reverb
Renderer:         $build/tools/render/auralith-render (--help lists its options)
MSG
