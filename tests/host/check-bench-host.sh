#!/usr/bin/env bash
# The measuring host on the built LV2 and VST3 bundles: a short run in two block sizes, with and
# without parameters set, must load the plug-ins, give a number for every cell and compare the
# reference with itself as 1; plug-ins and parameters it cannot find, and bad options, must fail with
# their status.
#     check-bench-host.sh BENCH_HOST LV2_BUNDLE_DIR PLUGIN_URI VST3_BINARY_DIR
set -uo pipefail
host=$1 folder=$(dirname "$2") uri=$3
vst3=$(cd "$4/../.." && pwd) # the binary lives in <bundle>.vst3/Contents/<arch>
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

common=(--seconds 1 --passes 1 --lv2-path "$folder")
table=$("$host" "${common[@]}" --block 64,256 --rounds 2 --reference plain \
        "$uri" --label plain "$uri" --label warm --set colorWarmth=50 --set Mix=100 \
        "$vst3" --label vst3 --set colorWarmth=50 --set decay=3)
status=$?
echo "$table"
[ $status -eq 0 ] || fail "the run exited with $status"
for label in plain warm vst3; do
    row=$(grep -F "| $label |" <<<"$table")
    [ -n "$row" ] || { fail "no row for $label"; continue; }
    # | label | ns (min-max) | realtime | ratio | ns (min-max) | realtime | ratio |
    awk -F'|' -v label="$label" '{
        if (NF != 9) { print "row of " label " has " NF - 2 " cells" > "/dev/stderr"; exit 1 }
        for (b = 0; b < 2; ++b) {
            split($(3 + 3 * b), ns, " ")
            if (!(ns[1] ~ /^[0-9]+\.[0-9]$/) || ns[1] <= 0) { print label ": ns/frame " $(3 + 3 * b) > "/dev/stderr"; exit 1 }
            if (!($(5 + 3 * b) ~ /^ [0-9]+\.[0-9][0-9]×? $/)) { print label ": ratio " $(5 + 3 * b) > "/dev/stderr"; exit 1 }
            if (label == "plain" && $(5 + 3 * b) !~ /^ 1\.00/) { print "reference ratio " $(5 + 3 * b) > "/dev/stderr"; exit 1 }
        }
    }' <<<"$row" || fail "bad cells for $label"
done

# Expected exit status | arguments, ';' between them (the VST3 path has a space)
cases=(
    "1|http://example.invalid/no-such-plugin"
    "1|$uri;--set;noSuchParameter=1"
    "1|$vst3;--set;noSuchParameter=1"
    "1|/nonexistent/Nothing.vst3"
    "2|$uri;--block;0"
    "2|$uri;--set;colorWarmth"
    "2|$uri;--set;colorWarmth=warm"
    "2|--set;colorWarmth=50;$uri"
    "2|$uri;--rounds;-1"
    "2|$uri;--reference;nobody"
    "2|$uri;--no-such-option"
    "2|"
)
for entry in "${cases[@]}"; do
    expected=${entry%%|*}
    IFS=';' read -r -a args <<<"${entry#*|}"
    "$host" "${common[@]}" "${args[@]}" >/dev/null 2>&1
    status=$?
    [ $status -eq "$expected" ] || fail "exit $status, not $expected, for: ${entry#*|}"
done

[ $failures -eq 0 ] && echo "measuring host: all checks passed"
exit $((failures > 0))
