#!/usr/bin/env bash
# ThreadSanitizer run of the click-free switching tests (the switch fader, the
# Platform's action queue and the MIDI learn map share state between the audio
# thread and the message thread), of the online services (job threads, the
# update checker's result, the log), of the settings store (read and changed
# from several threads, and by two copies of its code in one process) and its
# background writer, and of the panel images decoded on threads of their own.
# Own build tree, only the tests that need it.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc 2>/dev/null || echo 2)
flags="-fsanitize=thread -fno-omit-frame-pointer"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVAMOR_BUILD_BENCH=OFF -DVAMOR_LTO=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
timeout 45m cmake --build build-tsan -j"$jobs" --target unit_platform host_switching unit_online unit_settings unit_threads unit_resources

# JUCE is instrumented too and needs no suppressions; any report fails the step.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66"
cd build-tsan
timeout 10m ctest --output-on-failure -R '^(unit_platform|host_switching|unit_online|unit_settings|unit_threads)$'
# Of the resource tests only the image caches' and the failing sets' share threads
# (the others compare every pixel).
GTEST_FILTER='PanelImageCaches.*:PanelImageSetFailures.*' timeout 10m ctest --output-on-failure -R '^unit_resources$'
