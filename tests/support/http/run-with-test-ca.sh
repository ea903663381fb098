#!/usr/bin/env bash
# Runs one test command that fetches over TLS from 127.0.0.1. It makes a
# self-signed certificate for 127.0.0.1 and, in a mount namespace of the
# command's own, puts a folder holding only that certificate in place of the
# system's trusted certificates (libcurl reads no variable for them): the rest
# of the machine keeps its own. The command finds the certificate and its key
# in VAMOR_TEST_TLS_DIR. Needs root, as CI has; without it the command runs
# with no VAMOR_TEST_TLS_DIR and its TLS tests skip.
set -u
if ! unshare --mount true 2>/dev/null; then
    unset VAMOR_TEST_TLS_DIR
    exec "$@"
fi
certs=/etc/ssl/certs
dir=$(mktemp -d "${TMPDIR:-/tmp}/vamor-test-ca.XXXXXX")
trap 'rm -rf "$dir"' EXIT

mkdir "$dir/trusted"
if ! openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=127.0.0.1" \
        -addext "subjectAltName=IP:127.0.0.1" -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>"$dir/openssl.log"; then
    echo "openssl could not make the test certificate:" >&2
    cat "$dir/openssl.log" >&2
    exit 1
fi
cp "$dir/cert.pem" "$dir/trusted/ca-certificates.crt"

export VAMOR_TEST_TLS_DIR="$dir"
unshare --mount --propagation private -- bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
    bash "$dir/trusted" "$certs" "$@"
