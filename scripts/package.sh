#!/usr/bin/env bash
# Builds a release of Zanso and makes its Debian package: scripts/package.sh [BUILD_DIR]
# The .deb lands in the build folder.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$top/build-package}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$dir" -DZANSO_BENCH=OFF
(cd "$dir" && cpack -G DEB)
ls "$dir"/*.deb
