#!/usr/bin/env bash
# The render tool's two documented uses, and its refusals: vamor-render PLUGIN
set -u
render=$1
plugin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vamor-render-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CODE PATTERN -- command...: exit code and a line of its output
expect() {
    local code=$1 pattern=$2
    shift 3
    local out rc
    out=$("$@" 2>&1); rc=$?
    [ "$rc" -eq "$code" ] || fail "exit $rc, not $code: $* :: $out"
    grep -qE -- "$pattern" <<<"$out" || fail "no '$pattern' in output of: $* :: $out"
}

expect 0 '^demo signal: 2 s at 44100 Hz' -- "$render" --demo "$work/in.wav" --seconds 2 --rate 44100
[ -s "$work/in.wav" ] || fail "no demo file"

expect 0 'set mode = EXPAND' -- "$render" --plugin "$plugin" --in "$work/in.wav" --out "$work/out.wav" \
    --set mode=EXPAND --set amount=5 --set release="250 ms"
expect 0 'processed 88200 samples x 2 ch at 44100 Hz' -- "$render" --plugin "$plugin" --in "$work/in.wav" \
    --out "$work/out.wav" --block 100
[ -s "$work/out.wav" ] || fail "no rendered file"

# A program chosen by name: the factory preset changes the sound, --set applies
# on top of it, and an unknown name lists the programs.
expect 0 'program Init' -- "$render" --plugin "$plugin" --in "$work/in.wav" \
    --out "$work/default.wav" --program Init
expect 0 'program Drums - Drum Bus Slam' -- "$render" --plugin "$plugin" --in "$work/in.wav" \
    --out "$work/slam.wav" --program "Drum Bus Slam"
expect 0 'set mix = 100' -- "$render" --plugin "$plugin" --in "$work/in.wav" --out "$work/slam-wet.wav" \
    --program "Drums - Drum Bus Slam" --set mix=100
cmp -s "$work/default.wav" "$work/slam.wav" && fail "the program did not change the sound"
cmp -s "$work/slam.wav" "$work/slam-wet.wav" && fail "--set did not apply after the program"
expect 1 'no program "Nope"; the plug-in has: Init, ' -- "$render" --plugin "$plugin" --in "$work/in.wav" \
    --out "$work/x.wav" --program Nope

# A rendered file renders again (mono would go the same way through a mono layout).
expect 0 'output: peak' -- "$render" --plugin "$plugin" --in "$work/out.wav" --out "$work/again.wav" --set mix=100

expect 1 'unknown parameter ID: nosuch' -- "$render" --plugin "$plugin" --in "$work/in.wav" --out "$work/x.wav" --set nosuch=1
expect 1 'is not one of SLAM, EXPAND, GATE' -- "$render" --plugin "$plugin" --in "$work/in.wav" --out "$work/x.wav" --set mode=LOUD
expect 1 'cannot read' -- "$render" --plugin "$plugin" --in "$work/missing.wav" --out "$work/x.wav"
expect 1 'cannot load' -- "$render" --plugin "$work" --in "$work/in.wav" --out "$work/x.wav"
expect 2 'must not be the input' -- "$render" --plugin "$plugin" --in "$work/in.wav" --out "$work/in.wav"
expect 2 'usage:' -- "$render" --demo
expect 2 'unknown option' -- "$render" --frobnicate 1
[ ! -e "$work/x.wav" ] || fail "a failed run left an output file"

[ "$failures" -eq 0 ] && echo "render tool: all checks passed"
exit $(( failures > 0 ))
