#!/usr/bin/env bash
# Bounded runs of the two fuzz targets from their committed seed corpora:
# the matrix library's (fuzz/matrix_fuzzer.cpp) and the design file reader's
# (fuzz/design_file_fuzzer.cpp). Any finding (a failed check, a sanitizer
# report, a leak, a crash, an input that runs past the time limit) fails the
# run and leaves the input in the run's artifacts folder.
#
# Usage, from the top of the repository:
#   scripts/ci/fuzz.sh [SECONDS [WORKERS]]
# SECONDS, for each target, defaults to 60, WORKERS to the number of cores.
# New inputs go to a scratch corpus in the build folder; the committed
# corpora are not changed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/common.sh

seconds=${1:-60}
workers=${2:-$cores}
# The build is the "fuzz" preset, in build/fuzz.
dir=build/fuzz
if ! command -v clang++ >/dev/null 2>&1; then
    echo "FAIL the fuzz targets need clang++ (Debian: clang, libclang-rt-dev)"
    exit 1
fi
configure_and_build fuzz "$dir"

# fuzz_target TARGET CORPUS MAX_LEN [OPTIONS...]: runs build/fuzz/TARGET
# from a scratch copy of CORPUS; fails on any finding.
fuzz_target() {
    local target=$1 corpus=$2 max_len=$3
    shift 3
    local run=$dir/run-$target
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/artifacts"
    cp "$corpus"/* "$run/corpus/"
    local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=20
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/artifacts/" "$@")
    if [ "$workers" -gt 1 ]; then
        options+=(-fork="$workers")
    fi
    echo "== fuzzing $target for $seconds s with $workers worker(s)"
    local status=0
    "$dir/$target" "${options[@]}" "$run/corpus" >"$run/fuzz.log" 2>&1 || status=$?
    grep -E '^#[0-9]+' "$run/fuzz.log" | tail -1 || true
    grep -E 'stat::number_of_executed_units' "$run/fuzz.log" || true

    local findings
    findings=$(find "$run/artifacts" -type f | sort)
    if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
        echo "FAIL $target reported a finding (status $status):"
        grep -E -A30 'ERROR|finding|runtime error|deadly signal|Timeout' "$run/fuzz.log" |
            head -80 || true
        for input in $findings; do
            echo "  input $input; replay: $dir/$target $input"
        done
        return 1
    fi
    echo "ok   $target: no finding"
}

failed=0
fuzz_target matrix_fuzzer fuzz/corpus 256 || failed=1
fuzz_target design_file_fuzzer fuzz/design_file_corpus 4096 -dict=fuzz/design_file.dict || failed=1
exit "$failed"
