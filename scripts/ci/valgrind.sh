#!/usr/bin/env bash
# The program and every unit-test executable under valgrind memcheck: any
# memory error, and any definitely or indirectly lost block, fails the run;
# the program's report must still be the golden bytes.
#
# Death tests run in the threadsafe style: the child that is meant to die is a
# fresh execution of the test binary, which valgrind does not follow (children
# are not traced), so valgrind checks the parent, whose run ends normally, and
# not a process that is ended on purpose with its storage still held.
#
# Usage, from the top of the repository: scripts/ci/valgrind.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/common.sh

dir=${1:-build-rel-valgrind}
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo

memcheck=(valgrind --tool=memcheck --leak-check=full
    '--errors-for-leak-kinds=definite,indirect' --error-exitcode=1)

# summarize LOG: the heap and error summary lines of a memcheck log.
summarize() {
    grep -h -E 'in use at exit|definitely lost|indirectly lost|ERROR SUMMARY' "$1" |
        sed 's/^==[0-9]*== */    /'
}

log=$dir/aircraft_lqr.valgrind.log
check_report "program under valgrind" "${memcheck[@]}" --log-file="$log" "$dir/aircraft_lqr" ||
    { cat "$log"; exit 1; }
summarize "$log"

mapfile -t executables < <(find "$dir" -path "$dir/CMakeFiles" -prune -o \
    -type f -name '*_test' -perm -u+x -print | sort)
if [ "${#executables[@]}" -eq 0 ]; then
    echo "FAIL no unit-test executable found in $dir"
    exit 1
fi

# The executables run side by side, each with its own logs.
failed=0
pids=()
for executable in "${executables[@]}"; do
    "${memcheck[@]}" --log-file="$executable.valgrind.log" "$executable" \
        --gtest_death_test_style=threadsafe --gtest_brief=1 >"$executable.output.log" 2>&1 &
    pids+=($!)
done
for index in "${!executables[@]}"; do
    executable=${executables[$index]}
    if wait "${pids[$index]}"; then
        echo "ok   $(basename "$executable") under valgrind"
        summarize "$executable.valgrind.log"
    else
        echo "FAIL $(basename "$executable") under valgrind:"
        cat "$executable.output.log" "$executable.valgrind.log"
        failed=1
    fi
done
exit "$failed"
