#!/usr/bin/env bash
# Sets up whatever is missing, builds, and runs the whole test suite in four builds:
#   build        GCC, the shipped link model (each library with a private C++ run time); its suite
#                includes the check of that build under Valgrind's memcheck
#   build-asan   GCC, AddressSanitizer + UndefinedBehaviorSanitizer
#   build-tsan   GCC, ThreadSanitizer
#   build-clang  Clang, the project's warnings as errors
# `./test.sh --quick` runs the plain build only.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs=$(nproc)
# Each build says what it cost: wall time and the CPU time of everything it ran (on a machine
# with fewer cores the wall time approaches CPU time / cores).
run_suite() {
  local dir=$1; shift
  echo "test.sh: $dir"
  local TIMEFORMAT="test.sh: $dir took %0R s, CPU %0U s user + %0S s system"
  time {
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
    # ctest shows a passing test's output with none of its options but -V: what each sweep family
    # covered is printed here, so the log shows a drop before it reaches a floor
    cat "$dir"/tests/sweep/runs/*/counts.txt 2>/dev/null || true
  }
}
# The benchmarks are built in the plain and Clang builds only: the checker builds do not time anything.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
[ "${1:-}" = "--quick" ] && exit 0
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKUVO_SANITIZE=ON -DKUVO_BUILD_BENCH=OFF
)
(
  # A report ends the process at once (exit code 66), so the test that caused it fails with it.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
  run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKUVO_SANITIZE=thread -DKUVO_BUILD_BENCH=OFF
)
run_suite build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
