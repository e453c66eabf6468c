#!/usr/bin/env bash
# The seam between the program and the layer, seen from both sides:
#   seam_test.sh check
#       scripts/check_includes.sh refuses each probe that goes round the layer, naming the file
#       and line, and passes the clean probe and the program's own folders as they are.
#   seam_test.sh build COMPILER FLAGS...
#       The build itself refuses a program file that includes one of the layer's internal
#       headers or SDL's: compiled with the program library's flags, those probes do not find
#       their header, while the clean probe compiles. A POSIX header, or an internal one
#       reached by a relative path, still compiles; only the check refuses those.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
probes=$here/include_probes
failures=0

# expect passes|refused WHAT REASON COMMAND...: runs the command and compares the outcome;
# a refusal must say REASON.
expect() {
    local want=$1 what=$2 reason=$3
    shift 3
    local out got
    if out=$("$@" 2>&1); then
        got=passes
    else
        got=refused
    fi
    if [ "$got" != "$want" ]; then
        echo "FAIL: $what $got, expected it to be $want: $out"
        failures=$((failures + 1))
    elif [ "$got" = refused ] && [[ $out != *"$reason"* ]]; then
        echo "FAIL: $what was refused, but its output does not say '$reason': $out"
        failures=$((failures + 1))
    fi
}

case ${1:-} in
check)
    check=$here/../../scripts/check_includes.sh
    expect passes clean.cpp - "$check" "$probes/clean.cpp"
    for probe in internal_by_path.cpp:4 internal_by_name.cpp:2 internal_by_climbing.cpp:2 sdl.cpp:2 posix.cpp:2; do
        file=${probe%%:*}
        expect refused "$file" "$probe: includes" "$check" "$probes/$file"
    done
    # Every refused file is reported, not only the first.
    expect refused "two files" "sdl.cpp:2" "$check" "$probes/sdl.cpp" "$probes/posix.cpp"
    expect refused "two files" "posix.cpp:2" "$check" "$probes/sdl.cpp" "$probes/posix.cpp"
    expect passes "the program's folders" - "$check"
    ;;
build)
    compiler=$2
    shift 2
    expect passes clean.cpp - "$compiler" "$@" -fsyntax-only "$probes/clean.cpp"
    for probe in internal_by_path internal_by_name sdl; do
        expect refused "$probe.cpp" "No such file or directory" "$compiler" "$@" -fsyntax-only "$probes/$probe.cpp"
    done
    ;;
*)
    echo "usage: seam_test.sh check | build COMPILER FLAGS..." >&2
    exit 2
    ;;
esac
exit $((failures > 0))
