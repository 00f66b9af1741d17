# shellcheck shell=bash
# Helpers shared by the check scripts of scripts/ci: configuring and building
# a tree from a preset, comparing the program's report with the golden bytes,
# and showing a log of bounded size. Sourced, not run; the scripts run from
# the top of the repository.

golden_report=tests/data/report.txt
# Parallel jobs of the builds and the checks: JOBS when set, else every core.
cores=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# configure_and_build PRESET DIR: configures the project in DIR with the
# configure preset PRESET of CMakePresets.json, which holds every build
# setting, and builds all of it.
configure_and_build() {
    echo "== configure and build $2 (preset $1)"
    cmake --preset "$1" -B "$2"
    cmake --build "$2" -j "$cores"
}

# check_report LABEL COMMAND...: runs COMMAND, which must exit 0 and write
# exactly the golden report to standard output.
check_report() {
    local label=$1
    shift
    local output
    output=$(mktemp)
    if ! "$@" >"$output"; then
        echo "FAIL $label: the program did not exit 0"
        rm -f "$output"
        return 1
    fi
    if ! cmp "$output" "$golden_report"; then
        echo "FAIL $label: the report differs from $golden_report"
        rm -f "$output"
        return 1
    fi
    rm -f "$output"
    echo "ok   $label: report equal to $golden_report"
}

# show_log FILE: the first and the last 100 lines of FILE, each cut to 500
# characters, with a note of what was left out: a failing run's log may be
# hundreds of megabytes, and the CI log must stay readable. The whole log
# stays in FILE.
show_log() {
    local lines
    lines=$(wc -l <"$1")
    if [ "$lines" -le 200 ]; then
        cut -c1-500 "$1"
    else
        head -n 100 "$1" | cut -c1-500
        echo "... ($((lines - 200)) lines left out; the whole log: $1)"
        tail -n 100 "$1" | cut -c1-500
    fi
}
