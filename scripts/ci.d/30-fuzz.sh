#!/usr/bin/env bash
# libFuzzer runs over every fuzz target (the plug-in state reader, the preset file
# reader and the update document reader read bytes from host projects, preset
# files and the network), with AddressSanitizer
# and UndefinedBehaviorSanitizer: a bounded run per target, VAMOR_FUZZ_SECONDS each.
# Longer runs by hand: scripts/fuzz-long.
# The same sanitizer tree then runs the editor's window and overlay tests, with
# LeakSanitizer's check at exit over every open and close of the window.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz-long "${VAMOR_FUZZ_SECONDS:-60}"

jobs=${VAMOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
timeout 45m cmake --build build-fuzz -j"$jobs" --target gui_editor gui_editor_overlays

# No suppressions: nothing leaked here, not even in the system's libraries.
# A temporary HOME as every test has (its settings keep the update check on loopback).
for t in gui_editor gui_editor_overlays; do
    ASAN_OPTIONS=detect_leaks=1 timeout 15m bash tests/run-with-temp-home.sh \
        bash tests/support/gui/run-with-own-display.sh "build-fuzz/tests/gui/editor/$t"
done
