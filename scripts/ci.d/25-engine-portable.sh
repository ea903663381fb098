#!/usr/bin/env bash
# The engine's unit tests once more against the portable build of its vector
# passes (no AVX2 variants), so processors without AVX2 are covered too. The
# engine's parts (all of core/dsp) and their tests need no framework, so this
# compiles in seconds.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
${CXX:-g++} -std=c++17 -O2 -Wall -Wextra -DVAMOR_NO_VECTOR_CLONES -I. \
    core/dsp/*.cpp tests/unit/engine/*.cpp \
    -lgtest -lgtest_main -pthread -o "$out/engine-portable"
HOME="$out" "$out/engine-portable" --gtest_brief=1
