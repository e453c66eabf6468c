#!/usr/bin/env bash
# scripts/check_kills.sh refuses a signal to a pid that is not checked right before it, in C++
# and in shell, and lets checked ones and the helper that checks through.
set -euo pipefail
check=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check_kills.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

cat >"$folder/unchecked.cpp" <<'CODE'
void End(pid_t pid)
{
    kill(pid, SIGKILL);
}
CODE
cat >"$folder/far.cpp" <<'CODE'
void End(pid_t pid)
{
    if (pid <= 0) {
        return;
    }
    Log("ending");
    Log("ending");
    Log("ending");
    Log("ending");
    kill(pid, SIGKILL);
}
CODE
cat >"$folder/other_name.cpp" <<'CODE'
void End(pid_t pid, pid_t server_pid)
{
    if (server_pid > 0) {
        ::kill(pid, SIGTERM);
    }
}
CODE
# The shell fixtures name the command through a variable, so that this file passes the check.
verb=kill
cat >"$folder/unchecked.sh" <<CODE
sleep 5 &
sleeper=\$!
$verb -TERM "\$sleeper"
CODE
cat >"$folder/checked.cpp" <<'CODE'
// kill(pid, SIGKILL) in a comment is not a call.
bool Signal(pid_t pid, int signal)
{
    if (pid <= 0 || !IsOurs(pid)) {
        return false;
    }
    return kill(pid, signal) == 0;
}
void Stop(pid_t child)
{
    if (child > 0) {
        kill(child, SIGTERM);
    }
    support::Signal(child, SIGKILL);
}
void Kill(pid_t saver)
{
    ASSERT_GT(saver, 0);
    kill(saver, SIGKILL);
}
CODE
cat >"$folder/checked.sh" <<'CODE'
sleep 5 &
sleeper=$!
if [ "$sleeper" -gt 0 ]; then
    kill "$sleeper"  # kill -9 -1 in a comment is not a command
fi
CODE

failed=0
for bad in unchecked.cpp far.cpp other_name.cpp unchecked.sh; do
    if output=$("$check" "$folder/$bad" 2>&1); then
        echo "FAIL: $bad was accepted"
        failed=1
    elif ! grep -q "$bad:[0-9]*: a pid not checked" <<<"$output"; then
        echo "FAIL: $bad was refused without naming the line: $output"
        failed=1
    fi
done
if ! output=$("$check" "$folder/checked.cpp" "$folder/checked.sh" 2>&1); then
    echo "FAIL: checked signals were refused: $output"
    failed=1
fi
exit "$failed"
