#!/bin/sh
# Installs what is missing, builds everything and runs every test: once in
# a plain build, once with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the threaded tests once more with ThreadSanitizer.
set -eu
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps

jobs=$(nproc)
# build DIR [CMAKE OPTIONS...]
build() {
	dir=$1
	shift
	cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
	cmake --build "$dir" -j "$jobs"
}

echo "== plain build: every test"
build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
build build-asan -DKALTRO_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
	ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: the threaded tests"
build build-tsan -DKALTRO_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "== a short fuzzing run of expansion and escaping, the same each time"
KALTRO_FUZZ_SEED=1 KALTRO_FUZZ_RUNS=150000 ./fuzz/run 120
