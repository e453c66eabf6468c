// Child processes for tests and benchmarks: the one place where they start, wait for and signal
// other processes. A pid is signalled only when this process started it and has not yet reaped
// it, so a failed start (pid -1) or a stale pid can never reach another process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

struct SpawnOptions {
    bool quietStdout = true;  // standard output to /dev/null
    bool quietStderr = false;
    int inheritFd = -1;  // a descriptor the child keeps open across exec
};

// Starts the program (looked up on PATH when it has no slash) with the arguments; returns its
// pid, or -1 with the reason in *error when it could not be started at all.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, std::string* error,
            const SpawnOptions& options = {});

// True while the pid is a child started by Spawn and not yet reaped.
bool IsOurs(pid_t pid);

// Sends the signal to a child of ours; refuses (returns false) any other pid.
bool Signal(pid_t pid, int signal);

struct Ending {
    enum Kind { Exited, Signalled, TimedOut, NotOurs } kind = NotOurs;
    int code = 0;  // the exit code, or the signal that ended the child
};

// Looks once, without waiting, whether a child of ours has ended: true, with the child reaped,
// when it has or when the pid is not a child of ours (kind NotOurs); false while it runs.
bool Ended(pid_t pid, Ending* ending);

// Waits up to the time for a child of ours to end; one still running then is killed and
// reaped. Anything but a child of ours is refused at once, unsignalled.
Ending Wait(pid_t pid, int timeoutMs);

// The exit code of Wait, or -1 when the child did not exit by itself or was not ours.
int WaitExit(pid_t pid, int timeoutMs);

// Asks a child of ours to end (SIGTERM), and kills it when it has not ended within the time.
void Stop(pid_t pid, int timeoutMs);

// Runs the body in a forked child as the user "nobody" when running as root, and returns the
// child's exit code: the body's result, 100 when the user could not be changed, 101 when the
// child did not exit normally, 102 when it could not be forked.
int RunInChild(bool asOtherUser, int (*body)(void*), void* context);

template <class Body>
int RunAsOtherUser(Body body)
{
    return RunInChild(
        true, [](void* context) { return (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace support
