# shellcheck shell=bash
# Helpers shared by the check scripts of scripts/ci: configuring and building
# a tree, and comparing the program's report with the golden bytes. Sourced,
# not run; the scripts run from the top of the repository.

golden_report=tests/data/report.txt
cores=$(nproc 2>/dev/null || echo 2)

# Ninja when it is installed, CMake's default generator otherwise.
generator_args=()
if command -v ninja >/dev/null 2>&1; then
    generator_args=(-G Ninja)
fi

# configure_and_build DIR [CMAKE_ARGS...]: configures the project in DIR with
# the given cache settings and builds all of it.
configure_and_build() {
    local dir=$1
    shift
    echo "== configure and build $dir"
    cmake -S . -B "$dir" "${generator_args[@]}" "$@"
    cmake --build "$dir" -j "$cores"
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
