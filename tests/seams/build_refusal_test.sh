#!/usr/bin/env bash
# The build itself refuses a program file that includes one of the layer's internal headers
# or SDL's: compiled with the program library's own flags, those probes do not find their
# header, while the clean probe compiles. A POSIX header, or an internal one reached by a
# relative path, still compiles; scripts/check_includes.sh refuses those.
# Usage: build_refusal_test.sh COMPILER FLAGS...
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
compiler=$1
shift
failures=0

for probe in clean internal_by_path internal_by_name sdl; do
    if out=$("$compiler" "$@" -fsyntax-only -x c++ "$here/probes/$probe.cpp" 2>&1); then
        got=builds
    else
        got=refused
    fi
    want=refused
    [ "$probe" = clean ] && want=builds
    if [ "$got" != "$want" ]; then
        echo "FAIL: $probe.cpp $got, expected it to be $want: $out"
        failures=$((failures + 1))
    elif [ "$got" = refused ] && [[ $out != *"No such file or directory"* ]]; then
        echo "FAIL: $probe.cpp was refused for another reason than a missing header: $out"
        failures=$((failures + 1))
    fi
done

exit $((failures > 0))
