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

# The build is the "valgrind" preset (RelWithDebInfo, with the tests).
dir=${1:-build/valgrind}
configure_and_build valgrind "$dir"

memcheck=(valgrind --tool=memcheck --leak-check=full
    '--errors-for-leak-kinds=definite,indirect' --error-exitcode=1)

# summarize LOG: the heap and error summary lines of a memcheck log.
summarize() {
    grep -h -E 'in use at exit|definitely lost|indirectly lost|ERROR SUMMARY' "$1" |
        sed 's/^==[0-9]*== */    /'
}

log=$dir/aircraft_lqr.valgrind.log
check_report "program under valgrind" "${memcheck[@]}" --log-file="$log" "$dir/aircraft_lqr" ||
    { show_log "$log"; exit 1; }
summarize "$log"

mapfile -t executables < <(find "$dir" -path "$dir/CMakeFiles" -prune -o \
    -type f -name '*_test' -perm -u+x -print | sort)
if [ "${#executables[@]}" -eq 0 ]; then
    echo "FAIL no unit-test executable found in $dir"
    exit 1
fi

# memcheck_test EXECUTABLE: runs it under memcheck with its own logs, and
# records its exit status beside them.
memcheck_test() {
    local status=0
    "${memcheck[@]}" --log-file="$1.valgrind.log" "$1" \
        --gtest_death_test_style=threadsafe --gtest_brief=1 >"$1.output.log" 2>&1 || status=$?
    echo "$status" >"$1.status"
}

# The executables run side by side, as many at a time as there are cores.
for executable in "${executables[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
        wait -n || true
    done
    memcheck_test "$executable" &
done
wait

failed=0
for executable in "${executables[@]}"; do
    if [ "$(cat "$executable.status")" = 0 ]; then
        echo "ok   $(basename "$executable") under valgrind"
        summarize "$executable.valgrind.log"
    else
        echo "FAIL $(basename "$executable") under valgrind:"
        show_log "$executable.output.log"
        show_log "$executable.valgrind.log"
        failed=1
    fi
done
exit "$failed"
