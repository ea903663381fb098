#!/usr/bin/env bash
# The README's layout names only folders that exist, and every room of the code.
set -u
root=$1
section=$(sed -n '/^## Layout/,/^## /p' "$root/README.md")
[ -n "$section" ] || { echo "FAIL: no Layout section"; exit 1; }
failures=0
for folder in $(grep -o '`[^`]*/`' <<<"$section" | tr -d '`'); do
    if [ ! -d "$root/$folder" ]; then
        echo "FAIL: the layout names $folder, which does not exist"
        failures=$((failures + 1))
    fi
done
# A room added to the code without a line in the map leaves a newcomer guessing.
for area in core kit editor formats tools; do
    for room in "$root/$area"/*/; do
        [ -d "$room" ] || continue
        folder="$area/$(basename "$room")/"
        if ! grep -qF "\`$folder\`" <<<"$section"; then
            echo "FAIL: the layout does not name $folder"
            failures=$((failures + 1))
        fi
    done
done
exit $(( failures > 0 ))
