#!/usr/bin/env bash
# Builds the extension with AddressSanitizer, UndefinedBehaviorSanitizer and
# Eigen's run-time assertions (the OVINTA_SANITIZE option, a Debug build) and
# runs the test suite against it.
#
# Usage:
#   tools/sanitizer_run.sh [pytest arguments ...]
#
# Without arguments it runs every test in tests/ except the long fuzz run.
# Environment:
#   BUILD_DIR         build directory (default build/asan)
#   OVINTA_BINDINGS   binding stems to compile, ";"-separated (default: all)
#   JOBS              parallel compile jobs (default 2)
#
# pytest runs with --capture=sys so that a sanitizer report written to the
# process's stderr is not lost in pytest's capture file when the process dies.
#
# The interpreter itself is not instrumented, so the sanitizer runtime must be
# loaded first (LD_PRELOAD). Leak detection is off: CPython and numpy keep
# allocations alive until exit by design. Any sanitizer report aborts the
# process; the fuzz tests run their calls in a child interpreter and report
# such an abort, with the sanitizer's text, as a failed example.
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/asan}
JOBS=${JOBS:-2}
PYTHON=${PYTHON:-python}

cmake -S . -B "$BUILD_DIR" -G Ninja -DOVINTA_SANITIZE=ON -DOVINTA_TEST_MODULES=ON -DCMAKE_BUILD_TYPE=Debug \
  -DOVINTA_BINDINGS="${OVINTA_BINDINGS:-}" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"

ASAN_LIB=$(gcc -print-file-name=libasan.so)
UBSAN_LIB=$(gcc -print-file-name=libubsan.so)
if [ "$#" -eq 0 ]; then
  set -- -q -p no:cacheprovider -m "not fuzz" tests
fi

export LD_PRELOAD="$ASAN_LIB $UBSAN_LIB"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_init_order=1}
# The suppressions only apply to checks compiled as recoverable (null).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tools/ubsan_suppressions.txt}
export PYTHONPATH="$BUILD_DIR${PYTHONPATH:+:$PYTHONPATH}"
# sanitized calls are slower: give each fuzzed call more time before it counts as a hang
export OVINTA_FUZZ_CALL_TIMEOUT=${OVINTA_FUZZ_CALL_TIMEOUT:-300}
exec "$PYTHON" -m pytest --capture=sys "$@"
