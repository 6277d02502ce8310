#!/usr/bin/env bash
# Checks the LV2 bundle's description against the LV2 schemas (sord_validate) and the corrections the
# build makes to what JUCE writes. Usage: check-lv2-description.sh SORD_VALIDATE BUNDLE_DIR LV2_SPEC_DIR
#
# sord_validate may report only what JUCE 7's LV2 wrapper writes and a post-build step cannot take
# back without losing what hosts use: port-group membership (pg:group) and lv2:enumeration on
# parameters, whose vocabularies the schemas define for ports only.
set -euo pipefail
validate=$1 bundle=$2 specdir=$3
fail=0

specs=()
for s in atom buf-size core data-access dynmanifest event instance-access log midi morph options parameters \
         patch port-groups port-props presets resize-port schemas state time ui units uri-map urid worker; do
    [ -d "$specdir/$s.lv2" ] && specs+=("$specdir/$s.lv2"/*.ttl)
done

# Each report is four lines: the error, subject, predicate, object. One per line, joined by '|'.
reports=$("$validate" "${specs[@]}" "$bundle"/*.ttl 2>&1 |
          awk '/^error:/ { if (r != "") print r; r = $0; next } /^Found / { next }
               r != "" { gsub(/^ +/, ""); r = r "|" $0 }
               END { if (r != "") print r }') || true
plug="https://orvane.com/plugins/auralith-reverb:"
known="^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>\|${plug}[A-Za-z]+\|(http://lv2plug.in/ns/ext/port-groups#group\|${plug}paramgroup_[A-Za-z]+|http://lv2plug.in/ns/lv2core#portProperty\|http://lv2plug.in/ns/lv2core#enumeration)$"
unexpected=$(grep -vE "$known" <<<"$reports" | grep . || true)
if [ -n "$unexpected" ]; then
    echo "sord_validate reports:"
    echo "$unexpected"
    fail=1
fi

# Scale points of the choice parameters: "label=value" in order, per parameter.
scale_points() {
    awk -v id="$1" '
        /^plug:[A-Za-z]+$/ { inside = ($0 == "plug:" id) }
        inside && /rdfs:label/ && seen { match($0, /"[^"]*"/); label = substr($0, RSTART + 1, RLENGTH - 2) }
        inside && /lv2:scalePoint/ { seen = 1 }
        inside && seen && /rdf:value/ { printf "%s%s=%s", sep, label, $2; sep = "," }
    ' "$bundle/dsp.ttl"
}
rooms="Classic Room S,Classic Room M,Classic Room L,Bright Room S,Bright Room M,Bright Room L,Dark Room S,Dark Room M,Dark Room L,Clear Chamber S,Clear Chamber M,Clear Chamber L,Dark Chamber S,Dark Chamber M,Dark Chamber L,Dense Room S,Dense Room M,Dense Room L,Vocal Room S,Vocal Room M,Vocal Room L"
expected_rooms=$(awk -v names="$rooms" 'BEGIN { n = split(names, a, ","); for (i = 1; i <= n; ++i) printf "%s%s=%d", (i > 1 ? "," : ""), a[i], i - 1 }')
for row in "verbAlgo|$expected_rooms" "pageNum|Front=0,Advanced=1"; do
    id=${row%%|*} want=${row#*|}
    got=$(scale_points "$id")
    if [ "$got" != "$want" ]; then
        echo "scale points of $id: $got"
        echo "expected:            $want"
        fail=1
    fi
done

# No empty IRI (JUCE writes foaf:mbox <> without an e-mail address) and no preset without a label.
if grep -n '<>' "$bundle"/*.ttl; then
    echo "empty IRIs in the description"
    fail=1
fi
if grep -n 'rdfs:label ""' "$bundle"/*.ttl; then
    echo "empty labels in the description"
    fail=1
fi

[ "$fail" -eq 0 ] && echo "the LV2 description passes sord_validate but for JUCE's parameter groups and enumerations; scale points at entry indices"
exit "$fail"
