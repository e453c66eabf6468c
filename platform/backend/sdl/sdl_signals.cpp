// SIGTERM and SIGINT end the program in its own time: the handler only writes a byte into a
// pipe, which wakes the event wait, and the program ends from its message loop as it does
// when asked to quit, so that no handler runs in the middle of a save.
#include "sdl_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace backend {

namespace {

int pipeEnds[2] = {-1, -1};

void OnQuitSignal(int)
{
    int saved = errno;
    char byte = 1;
    // A full pipe already says that a signal came.
    ssize_t ignored = write(pipeEnds[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

int QuitSignalDescriptor()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipeEnds[0] = pipeEnds[1] = -1;
            return -1;
        }
        struct sigaction action = {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    return pipeEnds[0];
}

bool TakeQuitSignal()
{
    if (pipeEnds[0] < 0) {
        return false;
    }
    char bytes[64];
    bool came = false;
    ssize_t n;
    while ((n = read(pipeEnds[0], bytes, sizeof(bytes))) > 0 || (n < 0 && errno == EINTR)) {
        came = came || n > 0;
    }
    return came;
}

}  // namespace backend
