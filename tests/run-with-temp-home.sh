#!/usr/bin/env bash
# Runs one test command with a fresh, private HOME that is removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/vamor-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
"$@"
