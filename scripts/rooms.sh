#!/usr/bin/env bash
# Measures every room again and rewrites what is made from the measurements: the default room's
# report picture, rooms.md and rooms.csv in docs/rooms, and the room table in README.md. Run it
# after any change that alters the sound.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" auralith-render

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/tools/render/auralith-render" --report-all "$work/rooms"

docs="$root/docs/rooms"
cp "$work/rooms/summary.md" "$docs/rooms.md"
cp "$work/rooms/summary.csv" "$docs/rooms.csv"
# Preset 1 is the room a new instance starts with.
cp "$work/rooms/01-classic-room-m.png" "$docs/classic-room-m.png"

# The README's table under "### The 21 rooms" becomes summary.md; the rest stays as it is.
awk -v table="$work/rooms/summary.md" '
    /^#/ { section = ($0 == "### The 21 rooms") }
    section && /^\|/ {
        if (! replaced) { while ((getline line < table) > 0) print line; replaced = 1 }
        next
    }
    { print }
    END { if (! replaced) { print "README.md has no table under ### The 21 rooms" > "/dev/stderr"; exit 1 } }
' "$root/README.md" > "$work/README.md"
cp "$work/README.md" "$root/README.md"
echo "rewrote docs/rooms/rooms.md, rooms.csv, classic-room-m.png and the room table in README.md"
