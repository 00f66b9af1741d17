#!/usr/bin/env bash
# Writes app/built_in/built_in_run.order, the list of the program's own
# functions that the built-in run executes, by their symbols, which the
# linker places first in the program's code (cmake/link-order.cmake): the
# functions of one run of the program without arguments under valgrind's
# callgrind that the program itself defines, sorted. Run it again when the
# built-in run's peak memory against the floor grows (scripts/perf/measure.sh).
#
# Needs valgrind and, for the build, what the bench preset needs.
#
# Usage, from the top of the repository: scripts/perf/write_link_order.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/common.sh

dir=${1:-build/bench}
configure_and_build bench "$dir"
program=$dir/aircraft_lqr
check_report "program" "$program"

profile=$(mktemp)
executed=$(mktemp)
defined=$(mktemp)
trap 'rm -f "$profile" "$executed" "$defined"' EXIT
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$profile" "$program" >/dev/null 2>&1
# Each function's name appears once in full, "fn=(ID) NAME" or "cfn=(ID) NAME".
sed -nE 's/^c?fn=\([0-9]+\) (.*)$/\1/p' "$profile" | LC_ALL=C sort -u >"$executed"
nm --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | LC_ALL=C sort -u >"$defined"
LC_ALL=C comm -12 "$executed" "$defined" >app/built_in/built_in_run.order
echo "app/built_in/built_in_run.order: $(wc -l <app/built_in/built_in_run.order) functions"
