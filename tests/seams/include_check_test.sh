#!/usr/bin/env bash
# scripts/check_includes.sh refuses each probe that goes round the layer, naming the file and
# line, and passes the clean probe and the program's own folders as they are.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=$here/../../scripts/check_includes.sh
failures=0

expect() {
    local want=$1 probe=$2 line=$3
    local out
    if out=$("$check" "$here/probes/$probe" 2>&1); then
        got=pass
    else
        got=fail
    fi
    if [ "$got" != "$want" ]; then
        echo "FAIL: $probe: expected the check to $want, it did $got: $out"
        failures=$((failures + 1))
    elif [ "$want" = fail ] && [[ $out != *"$probe:$line: includes"* ]]; then
        echo "FAIL: $probe: the refusal does not name line $line: $out"
        failures=$((failures + 1))
    fi
}

expect pass clean.cpp -
expect fail internal_by_path.cpp 4
expect fail internal_by_name.cpp 2
expect fail internal_by_climbing.cpp 2
expect fail sdl.cpp 2
expect fail posix.cpp 2

# Every refused file is reported, not only the first.
if out=$("$check" "$here/probes/sdl.cpp" "$here/probes/posix.cpp" 2>&1) ||
    [[ $out != *sdl.cpp:2* || $out != *posix.cpp:2* ]]; then
    echo "FAIL: two refused files: $out"
    failures=$((failures + 1))
fi

if ! out=$("$check" 2>&1); then
    echo "FAIL: the program's own folders: $out"
    failures=$((failures + 1))
fi

exit $((failures > 0))
