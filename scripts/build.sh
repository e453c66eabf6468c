#!/usr/bin/env bash
# Configures and builds Zanso into a build folder:
#   scripts/build.sh [BUILD_DIR] [cmake args...] [-- build args...]
# Arguments after "--" go to the build itself, for example "--target zanso" to build only
# the editor. A folder keeps the settings it was configured with, so a later call without
# them builds with the same ones.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$top/build}
shift || true
configure=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  configure+=("$1")
  shift
done
[ $# -gt 0 ] && shift
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >/dev/null
cmake --build "$dir" "$@"
