#!/usr/bin/env bash
# Installs what is missing, builds Zanso and runs every test.
# Under CI (CI=true) it also runs the suite once with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the fuzz targets for a bounded number of inputs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
"$top/scripts/setup.sh"
# CI also installs the Windows build's packages and Wine, for the Windows tests below.
if [ "${CI:-}" = "true" ]; then
  "$top/scripts/setup.sh" "$top/scripts/packages-windows.txt"
fi
"$top/scripts/check_style.sh"
"$top/scripts/check_kills.sh"
"$top/scripts/check_includes.sh"
"$top/scripts/build.sh" "$top/build" -DZANSO_WERROR=ON
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -LE display
# The tests of the real program on a display server wait on that server's timing; one that
# fails is run again up to twice before it counts as failed, and the log shows each failure.
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -L display --repeat until-pass:3
# The GDI tests once more with the plain kernels, which machines with AVX otherwise never run.
ZANSO_GDI_SCALAR=1 ctest --test-dir "$top/build" --output-on-failure -j "$jobs" -L gdi

# The Windows program under Wine on a private Xvfb, where Wine is installed.
if command -v wine >/dev/null 2>&1; then
  echo "== Windows build under Wine"
  "$top/scripts/windows.sh" "$top/build-windows"
  mkdir -p "$top/build-windows/screenshots"
  ZANSO_WINDOWS_EXE="$top/build-windows/zanso.exe" ZANSO_WINE_SHOTS="$top/build-windows/screenshots" \
    ctest --test-dir "$top/build" --output-on-failure -L wine --repeat until-pass:2
else
  echo "== Windows tests skipped: Wine is not installed (scripts/setup.sh scripts/packages-windows.txt)"
fi

if [ "${CI:-}" = "true" ]; then
  echo "== sanitizer build"
  "$top/scripts/build.sh" "$top/build-asan" -DZANSO_WERROR=ON -DZANSO_SANITIZE=ON \
    -DZANSO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  # Leaks are looked for as well; the suppressions name only what the system's libraries keep.
  export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$top/scripts/lsan_suppressions.txt \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -LE display
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" -L display --repeat until-pass:3
  echo "== fuzzing"
  "$top/scripts/build.sh" "$top/build-fuzz" -DZANSO_FUZZ=ON -DZANSO_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "$top/scripts/fuzz.sh" "$top/build-fuzz" 20000
fi
