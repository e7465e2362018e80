#!/usr/bin/env bash
# Bounded fuzzing of the DIMACS reader, the model checker and the option parser with libFuzzer
# under the address, leak and undefined-behaviour sanitizers. Each target runs for
# FUZZ_SECONDS (default 60) on a copy of its seed corpus, so the repository is not written to;
# findings go to build/fuzz/artifacts. Any crash, leak, timeout or sanitizer report fails.
set -uo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzzing skipped: clang++ is not installed"
    exit 0
fi

# clang++ may come without the libFuzzer runtime (a separate package on some systems).
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cc"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cc" -o "$probe/probe" >"$probe/log" 2>&1; then
    echo "fuzzing skipped: clang++ cannot link -fsanitize=fuzzer (the libFuzzer runtime is missing):"
    sed 's/^/  /' "$probe/log" | head -5
    exit 0
fi

BUILD=build/fuzz
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
TARGETS=(fuzz_dimacs fuzz_checker fuzz_options)

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Testing -DCMAKE_CXX_COMPILER=clang++ -DBRIVANE_TESTS=OFF -DBRIVANE_FUZZ=ON >/dev/null || exit 1
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}" || exit 1

mkdir -p "$BUILD/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=0
for target in "${TARGETS[@]}"; do
    work="$BUILD/corpus/$target"
    log="$BUILD/$target.log"
    rm -rf "$work"
    mkdir -p "$work"
    cp tests/fuzz/corpus/"$target"/* "$work"/

    # close_fd_mask=3: the targets' own stdout/stderr (parse errors, help text) is discarded;
    # libFuzzer and the sanitizers keep reporting on a private copy of stderr.
    "$BUILD/tests/fuzz/$target" -max_total_time="$SECONDS_EACH" -detect_leaks=1 -timeout=20 -rss_limit_mb=2048 \
        -max_len=4096 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
        "$work" >"$log" 2>&1
    status=$?

    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
    executions=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
    elapsed=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)
    if [ $status -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|==ERROR' "$log"; then
        echo "$target: FAILED (status $status); the end of $log:"
        tail -n 60 "$log"
        ls -1 "$BUILD/artifacts" | sed 's/^/  artifact: /'
        failed=1
    else
        echo "$target: ok, ${executions:-?} executions; ${elapsed:-no summary}; ${done_line:-}"
    fi
done

exit $failed
