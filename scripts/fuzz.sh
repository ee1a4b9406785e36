#!/usr/bin/env bash
# Long fuzzing run on the sanitizer build: builds it when needed, then runs new seeds for the given
# time and shrinks each distinct failure into a reproducer (tests/fuzz/fuzz.py --help for options).
#   scripts/fuzz.sh --minutes 60 [--jobs 4] [--out /tmp/kuvo4js-fuzz] [--all] [--leaks]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKUVO_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--minutes 60)
exec python3 tests/fuzz/fuzz.py --bin build-asan/bin --minimize "${args[@]}"
