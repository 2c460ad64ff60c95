#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`: clang, ASan and UBSan, build/fuzz) and runs each
# for a fixed number of executions, bounded in time, two at a time. Prints one line per target
# (executions, coverage, crashes, time) and exits non-zero when any target crashed, hung, leaked
# or ran out of memory; the input that did it and the log are named below the table.
#
# ORV_FUZZ_RUNS      executions per target (default 1000000)
# ORV_FUZZ_MAX_TIME  seconds per target at most (default 300; 16 targets, two at a time: 40 min
#                   at the very worst, about 15 when the machine is not shared)
# ORV_FUZZ_JOBS      targets run at once (default 2)
# ORV_FUZZ_ONLY      a regular expression: only the targets whose name matches
# ORV_BUILD_LOCK     lock file that serialises builds on a shared machine (default /tmp/orv-build.lock)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${ORV_FUZZ_RUNS:-1000000}
max_time=${ORV_FUZZ_MAX_TIME:-300}
jobs=${ORV_FUZZ_JOBS:-2}
only=${ORV_FUZZ_ONLY:-}
lock=${ORV_BUILD_LOCK:-/tmp/orv-build.lock}

started=$(date +%s)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake --preset fuzz >/dev/null
echo "Building the fuzz targets (clang, ASan, UBSan; log in build/fuzz/build.log)"
if ! flock "$lock" cmake --build --preset fuzz >build/fuzz/build.log 2>&1; then
    tail -n 40 build/fuzz/build.log
    exit 1
fi
build_done=$(date +%s)

manifest=build/fuzz/fuzzers/targets.tsv
results=build/fuzz/runs
rm -rf "$results"
mkdir -p "$results"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
# Short allocation stacks, no fill of new blocks and a small quarantine halve the cost of every
# allocation (the fuzzers spend most of their time there); a crash's own stack stays whole, and
# replaying an input by hand runs with the defaults.
export ASAN_OPTIONS=detect_leaks=1:malloc_context_size=2:max_malloc_fill_size=0:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_LOGGING_RULES='*=false'

# One target: its own working corpus in build/fuzz/corpus (kept between runs, so later runs go
# deeper), the committed seeds read alongside, crash inputs under build/fuzz/runs/<name>/.
run_target() {
    local name=$1 exe=$2 dict=$3 max_len=$4
    local corpus=build/fuzz/corpus/$name seeds=fuzz/corpus/$name
    local log=$results/$name.log
    mkdir -p "$corpus" "$seeds" "$results/$name"
    local begin end rc=0
    begin=$(date +%s)
    "$exe" -runs="$runs" -max_total_time="$max_time" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -dict="$dict" -artifact_prefix="$results/$name/" -print_final_stats=1 \
        "$corpus" "$seeds" >"$log" 2>&1 || rc=$?
    end=$(date +%s)
    local executions cov ft crashes
    executions=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$log" | tail -n1)
    # libFuzzer's last status line ("#N DONE cov: C ft: F ...", or the last before a crash).
    cov=$(grep -E '^#[0-9]+' "$log" | grep -oE 'cov: [0-9]+' | tail -n1 | awk '{print $2}')
    ft=$(grep -E '^#[0-9]+' "$log" | grep -oE 'ft: [0-9]+' | tail -n1 | awk '{print $2}')
    crashes=$(find "$results/$name" -type f \( -name 'crash-*' -o -name 'leak-*' \
        -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then
        crashes=1 # died without leaving an input (a broken dictionary, a bad corpus folder)
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "${executions:-0}" "${cov:-0}" "${ft:-0}" \
        "$crashes" "$((end - begin))" >"$results/$name.result"
}
export -f run_target
export runs max_time results

# Let a build that holds the lock finish first: fuzzing beside it would slow both.
flock "$lock" true
awk -F'\t' -v only="$only" 'only == "" || $1 ~ only' "$manifest" | tr '\t' '\n' |
    xargs -d '\n' -n 4 -P "$jobs" bash -c 'run_target "$@"' _

failed=0
printf '%-18s %12s %8s %8s %8s %8s\n' target executions cov ft crashes time
while IFS=$'\t' read -r name _; do
    [ -n "$only" ] && ! [[ $name =~ $only ]] && continue
    IFS=$'\t' read -r _ executions cov ft crashes seconds <"$results/$name.result"
    note=""
    if [ "$crashes" -eq 0 ] && [ "$executions" -lt "$runs" ]; then
        note="  (stopped at the time limit)"
    fi
    printf '%-18s %12s %8s %8s %8s %7ss%s\n' "$name" "$executions" "$cov" "$ft" "$crashes" \
        "$seconds" "$note"
    if [ "$crashes" -ne 0 ]; then
        failed=1
    fi
done <"$manifest"

finished=$(date +%s)
echo "build $((build_done - started))s, fuzzing $((finished - build_done))s, total $((finished - started))s"
if [ "$failed" -ne 0 ]; then
    echo "Crashes found. Inputs and logs:"
    find "$results" -mindepth 2 -type f | sort | sed 's/^/  /'
    for log in "$results"/*.log; do
        grep -qE 'ERROR: |fuzz check failed|runtime error' "$log" && echo "  $log"
    done
    echo "Replay one: build/fuzz/fuzzers/fuzz_<target> <input>"
    exit 1
fi
