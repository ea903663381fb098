#!/usr/bin/env bash
# Runs one GUI test program on a bare Xvfb of its own. Keyboard focus and the
# pointer belong to the X server, so GUI test programs that ctest runs side by
# side (or a plug-in editor that takes focus in a host test) must not share one.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/vamor-display.XXXXXX")
mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp 3>"$dir/ready" 2>"$dir/xvfb.log" &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

# The server writes its display number once it accepts connections; a server
# that dies closes the pipe and ends the wait at once. A niced test on a busy
# machine gets well under 1 % of a core, where starting the server has taken
# over two minutes: the wait only guards against a server that hangs.
if ! read -r -t 600 number <"$dir/ready" || [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
