#!/usr/bin/env bash
# Fetches the Barlow and Barlow Condensed typefaces (SIL OFL 1.1) that the
# plug-in embeds, and copies the seven weights it uses under the file names the
# build expects. Safe to run again: it does nothing once all seven are present.
set -euo pipefail
cd "$(dirname "$0")/../.."

barlow_version=0.4.1
condensed_version=0.4.1

dest=third_party/fonts/ttf
npm_dir=third_party/fonts/npm

# target file name : package folder : weight folder : file in the package
fonts=(
    "Barlow-Bold.ttf:barlow:700Bold:Barlow_700Bold.ttf"
    "Barlow-Regular.ttf:barlow:400Regular:Barlow_400Regular.ttf"
    "Barlow-SemiBold.ttf:barlow:600SemiBold:Barlow_600SemiBold.ttf"
    "BarlowCondensed-Black.ttf:barlow-condensed:900Black:BarlowCondensed_900Black.ttf"
    "BarlowCondensed-Bold.ttf:barlow-condensed:700Bold:BarlowCondensed_700Bold.ttf"
    "BarlowCondensed-Regular.ttf:barlow-condensed:400Regular:BarlowCondensed_400Regular.ttf"
    "BarlowCondensed-SemiBold.ttf:barlow-condensed:600SemiBold:BarlowCondensed_600SemiBold.ttf"
)

stamp="$dest/.versions"
wanted="barlow@$barlow_version barlow-condensed@$condensed_version"

all_present=1
for entry in "${fonts[@]}"; do
    [ -s "$dest/${entry%%:*}" ] || all_present=0
done
if [ "$all_present" -eq 1 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    exit 0
fi

mkdir -p "$npm_dir" "$dest"
npm install --prefix "$npm_dir" --no-save --no-package-lock --no-audit --no-fund \
    --ignore-scripts --loglevel=error \
    "@expo-google-fonts/barlow@$barlow_version" \
    "@expo-google-fonts/barlow-condensed@$condensed_version"

for entry in "${fonts[@]}"; do
    IFS=: read -r target package weight file <<<"$entry"
    src="$npm_dir/node_modules/@expo-google-fonts/$package/$weight/$file"
    # Every TrueType file starts with the version word 00 01 00 00.
    if [ "$(head -c 4 "$src" | od -An -tx1 | tr -d ' \n')" != "00010000" ]; then
        echo "10-fonts: $src is not a TrueType file" >&2
        exit 1
    fi
    cp "$src" "$dest/$target.tmp"
    mv "$dest/$target.tmp" "$dest/$target"
done

echo "$wanted" >"$stamp"
