#!/usr/bin/env bash
# Installs what is missing, cross-builds Zanso for Windows and packs it:
#   scripts/windows.sh [BUILD_DIR]
# makes BUILD_DIR/zanso.exe and BUILD_DIR/zanso-windows.zip (default build-windows/).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$top/build-windows}
"$top/scripts/setup.sh" "$top/scripts/packages-windows.txt"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZANSO_WERROR=ON >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G ZIP >/dev/null)
ls -l "$dir/zanso.exe" "$dir/zanso-windows.zip"
