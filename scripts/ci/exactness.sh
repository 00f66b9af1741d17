#!/usr/bin/env bash
# The report must come out byte for byte the same whatever the optimisation:
# the program is built without optimisation, at -O2, with -O3 -march=native
# and with the default build type (the README's builds are -O3), by g++ and,
# when it is installed, by clang++, and every build must reproduce the golden
# report. Each build is a preset
# exact-COMPILER-VARIANT of CMakePresets.json, in its own folder build/PRESET.
# The program's machine code must hold no fused multiply-add instruction
# either: one would round a product and a sum once instead of twice, and show
# in a digit only for some inputs.
#
# The LQG example with simulated noise (examples/aircraft_lqg.toml with a
# noise seed) must give the same bytes on every build too: its noise comes
# from the program's own generator, not from the standard library.
#
# Usage, from the top of the repository: scripts/ci/exactness.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/common.sh

compilers=(gcc)
if command -v clang++ >/dev/null 2>&1; then
    compilers+=(clang)
else
    echo "note: clang++ is not installed; only g++ is checked"
fi

# check_no_fused_multiply_add PROGRAM: no x86 FMA instruction in PROGRAM.
check_no_fused_multiply_add() {
    local count
    count=$(objdump -d --no-show-raw-insn "$1" | grep -c -E '[[:space:]]vfn?m(add|sub)') || true
    if [ "$count" -ne 0 ]; then
        echo "FAIL $1 holds $count fused multiply-add instructions:"
        objdump -d --no-show-raw-insn -C "$1" |
            awk '/^[0-9a-f]+ </ {f = $0} /[[:space:]]vfn?m(add|sub)/ {print f; print}' | head -20
        return 1
    fi
}
scan_machine_code=0
if command -v objdump >/dev/null 2>&1 && [ "$(uname -m)" = x86_64 ]; then
    scan_machine_code=1
fi

# The noisy LQG run: the example with a noise seed, its CSV from each build
# compared with the first build's.
noisy_plant=$(mktemp)
first_noisy_run=$(mktemp)
trap 'rm -f "$noisy_plant" "$first_noisy_run"' EXIT
{ cat examples/aircraft_lqg.toml; echo "noise_seed = 5"; } >"$noisy_plant"
first_build=
check_noisy_run() {
    local label=$1 program=$2 output
    output=$(mktemp)
    if ! "$program" "$noisy_plant" --format csv >"$output"; then
        echo "FAIL $label: the noisy LQG run did not exit 0"
        rm -f "$output"
        return 1
    fi
    if [ -z "$first_build" ]; then
        first_build=$label
        mv "$output" "$first_noisy_run"
        echo "ok   $label: noisy LQG run made"
        return 0
    fi
    if ! cmp "$output" "$first_noisy_run"; then
        echo "FAIL $label: the noisy LQG run differs from that of $first_build"
        rm -f "$output"
        return 1
    fi
    rm -f "$output"
    echo "ok   $label: noisy LQG run equal to that of $first_build"
}

failed=0
for compiler in "${compilers[@]}"; do
    for variant in O0 O2 O3-native default; do
        preset=exact-$compiler-$variant
        dir=build/$preset
        mkdir -p "$dir"
        configure_and_build "$preset" "$dir" >"$dir/build.log" 2>&1 ||
            { show_log "$dir/build.log"; exit 1; }
        check_report "$preset" "$dir/aircraft_lqr" || failed=1
        check_noisy_run "$preset" "$dir/aircraft_lqr" || failed=1
        if [ "$scan_machine_code" -eq 1 ]; then
            check_no_fused_multiply_add "$dir/aircraft_lqr" || failed=1
        fi
    done
done
exit "$failed"
