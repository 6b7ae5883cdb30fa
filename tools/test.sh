#!/usr/bin/env bash
# Runs every test: setup, the normal build with its tests, the guest test of the hidraw path on a
# real kernel, the ASan+UBSan build with its tests, the ThreadSanitizer build of the threaded
# parts, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${MDX_FUZZ_SECONDS:-15}

bash tools/setup.sh

step() { printf '\n=== %s (%ds in)\n' "$*" "$SECONDS"; }

configure() {  # configure DIR CMAKE_ARGS...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMDX_WERROR=ON "$@" >/dev/null
}
build() {  # build DIR CMAKE_ARGS...
    configure "$@"
    cmake --build "$1" -j "$jobs"
}

step "build"
build build
step "tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "the hidraw path on a real kernel (QEMU guest)"
bash tools/kernel-test.sh build

step "Debian package"
bash tools/check-package.sh build

step "AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DMDX_SANITIZE=address -DMDX_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "ThreadSanitizer"
build build-tsan -DMDX_SANITIZE=thread -DMDX_BENCH=OFF -DMDX_GUI=OFF
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs"

step "fuzz"
CXX=clang++ configure build-fuzz -DMDX_FUZZ=ON -DMDX_GUI=OFF -DMDX_BENCH=OFF -DMDX_SANITIZE=address
cmake --build build-fuzz -j "$jobs" --target fuzzers
shopt -s nullglob
for fuzzer in build-fuzz/tests/fuzz_*; do
    name=$(basename "$fuzzer")
    corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "$name: ${fuzz_seconds}s"
    "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=200000 -print_final_stats=0 "$work" \
        >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
done
echo
echo "all test stages passed in ${SECONDS}s"
