#!/usr/bin/env bash
# libFuzzer runs over the plug-in state reader, the preset file reader and the
# update document reader, with AddressSanitizer and UndefinedBehaviorSanitizer:
# all read bytes from outside (host projects, preset files, the network). Own
# clang build tree; a bounded run per target.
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
timeout 45m cmake --build build-fuzz -j"$jobs" --target fuzz_state fuzz_preset fuzz_update

home=$(mktemp -d "${TMPDIR:-/tmp}/vamor-fuzz-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

# target, the folder under tests/fuzz that builds it, its seeds in that folder
for entry in "state state corpus/state" "preset state corpus/preset" "update update corpus"; do
    read -r target folder seeds <<<"$entry"
    # New inputs go to the build tree; the committed seeds are only read.
    work="build-fuzz/corpus-$target"
    mkdir -p "$work"
    timeout $((seconds + 120)) "build-fuzz/tests/fuzz/$folder/fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="build-fuzz/crash-$target-" \
        "$work" "tests/fuzz/$folder/$seeds"
done
