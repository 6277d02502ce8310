#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in, installs the LV2 and VST3 bundles for this
# user, renders the built-in demo through the plug-in and says where everything is.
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
"$build/tools/render/auralith-render" --demo "$out/demo-reverb.wav"

cat <<MSG

Rendered demo:    $out/demo-reverb.wav
LV2 bundle:       $HOME/.lv2/Auralith Reverb.lv2
VST3 bundle:      $HOME/.vst3/Auralith Reverb.vst3
Standalone app:   $artefacts/Standalone/Auralith Reverb
MSG
