#!/usr/bin/env bash
# Fails when any tracked C++ file differs from what clang-format makes of it
# with the repository's .clang-format; lists the differences. Fix them with
#
#   git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
#
# Uses clang-format-14, the version the sources are formatted with, when it is
# installed (Debian: clang-format), and clang-format otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter=clang-format-14
command -v "$formatter" >/dev/null 2>&1 || formatter=clang-format
if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "check-format: clang-format is not installed (Debian: apt-get install clang-format)" >&2
    exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc' '*.cxx')
if [ "${#files[@]}" -eq 0 ]; then
    echo "check-format: no C++ files are tracked" >&2
    exit 2
fi

differences=$(mktemp)
trap 'rm -f "$differences"' EXIT
# The differences of each file are shown up to 40 lines, of at most 20
# files: a summary of bounded size, however much is unformatted.
unformatted=()
for file in "${files[@]}"; do
    if ! "$formatter" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - >"$differences"; then
        unformatted+=("$file")
        if [ "${#unformatted[@]}" -le 20 ]; then
            head -n 40 "$differences" | cut -c1-300
            lines=$(wc -l <"$differences")
            [ "$lines" -le 40 ] || echo "... ($((lines - 40)) more lines of differences in $file)"
        fi
    fi
done

if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} of ${#files[@]} C++ files are not formatted: ${unformatted[*]}" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} C++ files are formatted ($("$formatter" --version))"
