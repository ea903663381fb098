#!/usr/bin/env bash
# libFuzzer runs over the plug-in state reader and the preset file reader, with
# AddressSanitizer and UndefinedBehaviorSanitizer: both read bytes from outside
# (host projects, preset files). Own clang build tree; a bounded run per target.
# The same tree runs the editor's window tests, with LeakSanitizer's check at
# exit over every open and close of the window.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${VAMOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=${VAMOR_FUZZ_SECONDS:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVAMOR_BUILD_BENCH=OFF -DVAMOR_LTO=OFF -DVAMOR_LIBFUZZER=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
timeout 60m cmake --build build-fuzz -j"$jobs" --target fuzz_state fuzz_preset gui_editor

home=$(mktemp -d "${TMPDIR:-/tmp}/vamor-fuzz-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

for target in state preset; do
    # New inputs go to the build tree; the committed seeds are only read.
    work="build-fuzz/corpus-$target"
    mkdir -p "$work"
    timeout $((seconds + 120)) "build-fuzz/tests/fuzz/state/fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="build-fuzz/crash-$target-" \
        "$work" "tests/fuzz/state/corpus/$target"
done

# Leaks inside the system's own libraries (font configuration, X) are theirs,
# not ours: those are suppressed, nothing else.
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-system.supp print_suppressions=0" \
    timeout 15m bash tests/support/gui/run-with-own-display.sh build-fuzz/tests/gui/editor/gui_editor
