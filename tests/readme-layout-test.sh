#!/usr/bin/env bash
# The README's layout names only folders that exist.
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
exit $(( failures > 0 ))
