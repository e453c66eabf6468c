#!/usr/bin/env bash
# Builds the program and measures its start-up under a private Xvfb.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/build.sh" "$top/build" >/dev/null
exec "$top/build/bench/startup_bench" "$top/build/zanso"
