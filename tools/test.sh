#!/usr/bin/env bash
# Runs every test: setup, the normal build with its tests, the guest test of the hidraw path on a
# real kernel, the Debian package, the ASan+UBSan build with its tests, the ThreadSanitizer build
# of the threaded parts, and a short run of every fuzz target. Ends with a table of the seconds
# each stage took and the number of tests each ran.
#
# MDX_TEST_STAGES="normal guest package asan tsan fuzz" runs only the stages named (the guest
# and the package need the normal build, which they then build without running its tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${MDX_FUZZ_SECONDS:-15}
stages=" ${MDX_TEST_STAGES:-normal guest package asan tsan fuzz} "

bash tools/setup.sh

wanted() { [[ $stages == *" $1 "* ]]; }

# The compiler cache lives outside the clone, so that a second run, or a fresh clone on the same
# machine, compiles only what changed. Paths below the clone are hashed relative to it, and the
# headers the configuration writes may be seconds old.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The table printed at the end, also when a stage fails: one row per stage.
rows=()
started=0
all_cases=0
begin() { printf '\n=== %s (%ds in)\n' "$*" "$SECONDS"; started=$SECONDS; }
record() {  # record STAGE WHAT [TESTS]: the seconds since begin
    rows+=("$(printf '%-28s %-8s %6d %s' "$1" "$2" $((SECONDS - started)) "${3:-}")")
}
table() {
    local status=$?
    # A stage failed while the guest ran: end the guest and its QEMU too.
    [ -z "${guest_pid:-}" ] || pkill -s "$guest_pid" 2>/dev/null || true
    echo
    printf '%-28s %-8s %6s %s\n' "stage" "part" "seconds" "tests run (ctest entries, test cases)"
    local row
    for row in "${rows[@]}"; do
        echo "$row"
    done
    printf '%-28s %-8s %6d\n' "total" "" "$SECONDS"
    if ((status == 0)); then
        echo "all test stages passed in ${SECONDS}s"
        echo "cases: $all_cases passed, 0 failed"
    else
        echo "the test command failed (status $status) after ${SECONDS}s"
    fi
}
trap table EXIT

# Each target compiles its sources in batches of eight (a unity build): the heavy headers and
# their templates (GoogleTest, Qt, CLI11, JSON) are compiled once per batch, not once per file.
configure() {  # configure DIR CMAKE_ARGS...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMDX_WERROR=ON \
        -DMDX_DEBUG_INFO=lines -DCMAKE_UNITY_BUILD=ON "${launcher[@]}" "$@" >/dev/null
}

# Runs a tree's tests; prints and returns "N entries, M cases" from the results GoogleTest
# writes into DIR/test-results (skipped cases are not counted).
run_tests() {  # run_tests DIR CTEST_ARGS...
    local dir=$1
    shift
    rm -rf "$dir/test-results"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" | tee "$dir/ctest.log"
    local entries cases
    entries=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)/\1/p' "$dir/ctest.log")
    cases=$(cat "$dir"/test-results/*.xml 2>/dev/null | grep -c '<testcase .*result="completed"' || true)
    count="${entries:-0} entries, ${cases} cases"
    all_cases=$((all_cases + cases))
}

# A short run of one fuzz target from its committed corpus; an input that fails it is kept in
# the scratch folder the log names, not in the clone.
run_fuzzer() {  # run_fuzzer BINARY
    local fuzzer=$1 name corpus work
    name=$(basename "$fuzzer")
    corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    if "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=200000 -print_final_stats=0 \
        -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
        echo "$name: ${fuzz_seconds}s, no failure"
        rm -rf "$work" "$work.log"
    else
        echo "$name failed:"
        tail -50 "$work.log"
        return 1
    fi
}

if wanted normal || wanted guest || wanted package; then
    begin "build"
    configure build
    cmake --build build -j "$jobs"
    record "normal" "build"
fi
if wanted normal; then
    begin "tests"
    run_tests build
    record "normal" "tests" "$count"
fi

# The guest uses one processor: it runs beside the package checks and the ASan build, and is
# waited for before the ASan tests.
guest_pid=
if wanted guest; then
    begin "the hidraw path on a real kernel (QEMU guest), in the background"
    setsid bash -c 'started=$(date +%s); status=0; bash tools/kernel-test.sh build || status=$?
        echo "kernel test: $(($(date +%s) - started))s with fetching the kernel and making the image"
        exit $status' >build/kernel-test.log 2>&1 &
    guest_pid=$!
fi
wait_for_guest() {
    [ -n "$guest_pid" ] || return 0
    local status=0
    begin "waiting for the guest"
    wait "$guest_pid" || status=$?
    guest_pid=
    cat build/kernel-test.log
    rows+=("$(printf '%-28s %-8s %6s %s' "guest (beside the above)" "run" \
        "$(sed -n 's/^kernel test: \([0-9]*\)s with .*/\1/p' build/kernel-test.log)" \
        "$(sed -n 's/^kernel test: \([0-9]* passed, [0-9]* failed\)/\1 checks/p' build/kernel-test.log)")")
    return $status
}

if wanted package; then
    begin "Debian package"
    bash tools/check-package.sh build
    record "package" "check"
fi

if wanted asan; then
    begin "AddressSanitizer + UndefinedBehaviorSanitizer: build"
    configure build-asan -DMDX_SANITIZE=address -DMDX_BENCH=OFF
    cmake --build build-asan -j "$jobs" --target test-programs
    record "ASan+UBSan" "build"
fi
wait_for_guest
if wanted asan; then
    begin "AddressSanitizer + UndefinedBehaviorSanitizer: tests"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -LE sources
    record "ASan+UBSan" "tests" "$count"
fi

if wanted tsan; then
    begin "ThreadSanitizer: build"
    configure build-tsan -DMDX_SANITIZE=thread -DMDX_BENCH=OFF -DMDX_GUI=OFF
    cmake --build build-tsan -j "$jobs" --target test-programs
    record "ThreadSanitizer" "build"
    begin "ThreadSanitizer: tests"
    TSAN_OPTIONS=halt_on_error=1 run_tests build-tsan -LE sources
    record "ThreadSanitizer" "tests" "$count"
fi

if wanted fuzz; then
    begin "fuzz: build"
    # File by file: this tree also shows a source of the layers it builds that includes too
    # little, which a batch of the other trees would hide.
    CXX=clang++ configure build-fuzz -DMDX_FUZZ=ON -DMDX_GUI=OFF -DMDX_BENCH=OFF \
        -DMDX_SANITIZE=address -DCMAKE_UNITY_BUILD=OFF
    cmake --build build-fuzz -j "$jobs" --target fuzzers
    record "fuzz" "build"
    begin "fuzz: runs, two at a time"
    shopt -s nullglob
    fuzzers=(build-fuzz/tests/fuzz_*)
    failed=0
    running=0
    for fuzzer in "${fuzzers[@]}"; do
        if ((running == 2)); then
            wait -n || failed=1
            running=$((running - 1))
        fi
        run_fuzzer "$fuzzer" &
        running=$((running + 1))
    done
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done
    record "fuzz" "run" "${#fuzzers[@]} targets"
    ((failed == 0))
fi
