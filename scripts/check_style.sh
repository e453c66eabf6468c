#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not in the style of .clang-format.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "check_style: the files above are not formatted; run clang-format -i on them" >&2
    exit 1
fi
