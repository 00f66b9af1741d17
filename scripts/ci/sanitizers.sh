#!/usr/bin/env bash
# The whole test suite and the program under AddressSanitizer and
# UndefinedBehaviorSanitizer, leak detection on: any finding fails the run, and
# the program's report must still be the golden bytes.
#
# Usage, from the top of the repository: scripts/ci/sanitizers.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/common.sh

# The build is the "sanitize" configure preset, in a folder of its own.
dir=${1:-build-rel-sanitize}
echo "== configure and build $dir"
cmake --preset sanitize -B "$dir"
cmake --build "$dir" -j "$cores"

# Every finding ends the process with a failing status. A failed allocation
# returns null, as it does without the sanitizer, instead of aborting.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

ctest --test-dir "$dir" --output-on-failure -j "$cores"
check_report "sanitized program" "$dir/aircraft_lqr"
