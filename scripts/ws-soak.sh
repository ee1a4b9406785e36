#!/usr/bin/env bash
# WebSocket soak: many loopback clients at once, each echoing messages through one script server
# of the WebSocket module, in rounds; prints the resident set size at the start and after each
# round and fails when an echo is lost or wrong. Not part of the CI run.
#
#   scripts/ws-soak.sh [bin folder] [clients] [messages] [rounds]     (defaults: build/bin 1000 100 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
clients="${2:-1000}" messages="${3:-100}" rounds="${4:-3}"
[ -x "$bin/kuvo4js-host" ] && [ -f "$bin/libsockjet.so" ] || { echo "ws-soak: build first ($bin)" >&2; exit 1; }
# A client has its socket, its event queue and its wake-up descriptors; the server its side.
ulimit -n "$(( clients * 8 + 256 ))" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed -e "s|@MODULE@|$bin/libsockjet.so|" -e "s|@CLIENTS@|$clients|" -e "s|@MESSAGES@|$messages|" \
    -e "s|@ROUNDS@|$rounds|" "$root/bench/ws_soak.js" > "$work/main.js"
start=$(date +%s)
set +e
"$bin/kuvo4js-host" "$work" 2>&1 | grep -E "SOAK|error" | sed 's/^qjs\[[0-9]\] //'
rc=${PIPESTATUS[0]}
set -e
echo "ws-soak: exit code $rc after $(( $(date +%s) - start )) s"
exit "$rc"
