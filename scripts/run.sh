#!/usr/bin/env bash
# Installs what is missing, builds Zanso and starts the editor: scripts/run.sh [file.map]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
exec "$top/build/zanso" "$@"
