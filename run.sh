#!/usr/bin/env bash
# Runs a script application: ./run.sh [folder] [script]  (default: examples/hello, main.js).
# Sets up and builds whatever is missing first.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" >&2
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the application runs on; ./test.sh builds the tests and benchmarks.
cmake --build "$here/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target kuvo-runtime >&2
folder="${1:-$here/examples/hello}"
case "$folder" in /*) ;; *) folder="$(pwd)/$folder" ;; esac
shift || true
exec "$here/build/bin/kuvo4js-host" "$folder" "$@"
