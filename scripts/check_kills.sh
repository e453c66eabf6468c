#!/usr/bin/env bash
# Fails when a test, benchmark or script signals a process whose pid it has not checked to be
# positive within the few lines before: kill with a pid of 0 or below signals a whole process
# group or every process the user may signal. Checks the named files, or by default every
# tracked C, C++ and shell file under tests/, bench/ and scripts/.
#   C and C++: kill(PID, ...) needs "PID > 0", "PID <= 0", "0 < PID" or ASSERT_GT(PID, 0)
#              just before it.
#   Shell:     kill ... "$PID" needs "$PID" -gt 0 just before it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "$#" -gt 0 ]; then
    files=("$@")
else
    cd "$top"
    mapfile -t files < <(git ls-files 'tests/*' 'bench/*' 'scripts/*' |
        grep -E '\.(c|cpp|h|sh)$|^scripts/[^.]*$' || true)
fi
[ "${#files[@]}" -gt 0 ] || exit 0
awk -v window=5 '
function shell_file(name) { return name ~ /\.sh$/ || FNR == 1 && $0 ~ /^#!.*sh/ }
# True when the text holds the check for the pid, with the pid not part of a longer name.
function checked(text, pid, shell,    forms, n, i, at, rest, before) {
    gsub(/[ \t"{}]/, "", text)
    if (shell) {
        n = split("$" pid "-gt0", forms, "|")
    } else {
        n = split(pid ">0|" pid "<=0|0<" pid "|GT(" pid ",0)|GE(0," pid ")", forms, "|")
    }
    for (i = 1; i <= n; i++) {
        rest = text
        while ((at = index(rest, forms[i])) > 0) {
            before = at > 1 ? substr(rest, at - 1, 1) : ""
            if (index(forms[i], pid) != 1 || before !~ /[A-Za-z0-9_.>$]/) {
                return 1
            }
            rest = substr(rest, at + 1)
        }
    }
    return 0
}
FNR == 1 { delete recent; shell = shell_file(FILENAME) }
{
    line = $0
    if (shell) {
        sub(/(^|[ \t])#.*/, "", line)
    } else {
        sub(/\/\/.*/, "", line)
    }
    recent[FNR % (window + 1)] = line
    pid = ""
    if (!shell && match(line, /(^|[^A-Za-z0-9_])kill[ \t]*\(/)) {
        pid = substr(line, RSTART + RLENGTH)
        sub(/[,)].*/, "", pid)
        gsub(/[ \t]/, "", pid)
    } else if (shell && match(line, /(^|[;&|( \t])kill[ \t]+[^;&|]*/)) {
        words = substr(line, RSTART, RLENGTH)
        n = split(words, word, /[ \t]+/)
        for (i = n; i >= 1 && word[i] !~ /^"?\$/; i--) { }
        if (i >= 1) {
            pid = word[i]
            gsub(/["{}$]/, "", pid)
        } else {
            pid = "?"
        }
    } else {
        next
    }
    text = ""
    for (k = FNR - window; k <= FNR; k++) {
        if (k >= 1) {
            text = text " " recent[k % (window + 1)]
        }
    }
    if (pid == "" || pid == "?" || !checked(text, pid, shell)) {
        printf "%s:%d: a pid not checked to be positive right before it is signalled: %s\n", FILENAME, FNR, $0
        bad = 1
    }
}
END { exit bad }
' "${files[@]}" || {
    echo "check_kills: check each pid above (> 0) right before signalling it, or signal through support::Signal" >&2
    exit 1
}
