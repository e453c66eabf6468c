// Starting Xvfb on a display of its own choosing and waiting, with a deadline, for it to say
// that it takes connections.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/processes.h"

namespace support {

namespace {

// Start gives the server the write end of a pipe and waits at the read end: a line there is the
// display number, an end of file means the server closed its side. The number becomes DISPLAY for
// the whole process. This string is shared by every Xvfb object; a failed spawn or a missing
// number fills it, and later calls of Start return it without trying again.
std::string failedBefore;

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads the display number that the server writes, with its newline, once it is ready; the
// number, or -1 when the server closed the pipe or the time ran out (*timedOut says which).
int ReadDisplayNumber(int fd, int timeoutMs, bool* timedOut)
{
    std::string text;
    double deadline = NowMs() + timeoutMs;
    *timedOut = false;
    while (text.find('\n') == std::string::npos) {
        // Worked out anew each round, so signals and partial reads do not extend the deadline:
        // 4000 ms into 10000, the next poll gets 6000.
        int left = (int)(deadline - NowMs());
        if (left <= 0) {
            *timedOut = true;
            return -1;
        }
        pollfd wait = {fd, POLLIN, 0};
        int ready = poll(&wait, 1, left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            continue;
        }
        char buffer[32];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return -1;
        }
        text.append(buffer, (size_t)got);
    }
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // No digits leave end at the start, so a bare newline gives -1, while "7\n" gives 7.
    return end != text.c_str() && number >= 0 ? (int)number : -1;
}

}  // namespace

bool Xvfb::Start(int width, int height, std::string* error, int timeoutMs)
{
    Stop();
    if (!failedBefore.empty()) {
        *error = failedBefore + " (an earlier start in this process)";
        return false;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno);
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.quietStderr = true;
    // Both ends are close-on-exec, so the one the server writes to is named here.
    options.inheritFd = ready[1];
    std::string why;
    pid_t pid = Spawn(
        "Xvfb",
        {"-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        &why, options);
    // While this process held a write end, the server's death would bring no end of file, and the
    // read would last until the deadline.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        *error = why + "; the tests that need a display need the Debian package xvfb";
        failedBefore = *error;
        return false;
    }
    bool timedOut = false;
    int number = ReadDisplayNumber(ready[0], timeoutMs, &timedOut);
    close(ready[0]);
    if (number < 0) {
        // After a timeout the waiting time is used up; after a closed pipe the server gets 2 s to
        // end, so that its exit code can be reported.
        Ending ending = Wait(pid, timedOut ? 0 : 2000);
        if (timedOut) {
            *error = "Xvfb did not report a display within " + std::to_string(timeoutMs / 1000) +
                     " s, so it was stopped";
        } else if (ending.kind == Ending::Exited) {
            *error = "Xvfb exited with code " + std::to_string(ending.code) + " before it took connections";
        } else {
            *error = "Xvfb ended before it took connections";
        }
        failedBefore = *error;
        return false;
    }
    pid_ = pid;
    display_ = ":" + std::to_string(number);
    setenv("DISPLAY", display_.c_str(), 1);
    // Otherwise toolkits that prefer Wayland could pass over this server.
    unsetenv("WAYLAND_DISPLAY");
    return true;
}

void Xvfb::Stop()
{
    if (pid_ > 0) {
        // Qualified because the plain name would find this member function.
        support::Stop(pid_, 3000);
        pid_ = -1;
        display_.clear();
    }
}

}  // namespace support
