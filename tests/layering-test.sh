#!/usr/bin/env bash
# The layers include only downward: the core builds without the window, the kit
# knows no product, and the kit's rooms include each other without a loop.
set -u
root=$1
cd "$root" || exit 1
failures=0

# Prints "file included" for every include of our tree in the given folder.
includes() {
    grep -rHo --include='*.h' --include='*.cpp' '^#include "[a-z]*/[^"]*"' "$1" \
        | sed 's/:#include "/ /; s/"$//'
}

refuse() {
    local folder=$1 pattern=$2 why=$3
    while read -r file included; do
        echo "FAIL: $file includes $included ($why)"
        failures=$((failures + 1))
    done < <(includes "$folder" | awk -v p="$pattern" '$2 ~ p')
}

refuse core '^editor/' "the core builds without the window"
refuse kit '^(core|editor|formats)/' "the kit includes no product header"

# One edge per include from one kit room into another; tsort names any loop.
edges=$(includes kit | awk '{ split ($1, a, "/"); split ($2, b, "/");
                              if (b[1] == "kit" && a[2] != b[2]) print a[2], b[2] }' | sort -u)
if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loop" ]; then
    echo "FAIL: the kit's rooms include each other in a loop:"
    sed 's/^tsort: //' <<<"$loop"
    failures=$((failures + 1))
fi
exit $(( failures > 0 ))
