#!/usr/bin/env bash
# Runs one test command with a fresh, private HOME that is removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/vamor-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
# Every editor starts the daily update check: aim it at a closed loopback port,
# so no test leaves 127.0.0.1 (a test that checks for updates serves its own).
mkdir -p "$XDG_CONFIG_HOME/Kest DSP/VAMOR"
cat > "$XDG_CONFIG_HOME/Kest DSP/VAMOR/settings.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="updateUrl" val="http://127.0.0.1:9/updates/vamor.json"/>
</PROPERTIES>
XML
"$@"
