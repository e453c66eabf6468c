#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it: scripts/run.sh [file.map]
# Only the editor is built, in the folder and with the settings scripts/test.sh uses, so a
# test run afterwards builds what is still missing instead of everything again.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DZANSO_WERROR=ON -- --target zanso
exec "$top/build/zanso" "$@"
