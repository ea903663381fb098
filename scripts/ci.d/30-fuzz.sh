#!/usr/bin/env bash
# libFuzzer runs over every fuzz target (the plug-in state reader, the preset file
# reader and the update document reader read bytes from host projects, preset
# files and the network), with AddressSanitizer
# and UndefinedBehaviorSanitizer: a bounded run per target, VAMOR_FUZZ_SECONDS each.
# Longer runs by hand: scripts/fuzz-long.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/fuzz-long "${VAMOR_FUZZ_SECONDS:-60}"
