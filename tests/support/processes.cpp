// Starting, waiting for and signalling child processes, with a record of the children this
// process started so that nothing else is ever signalled.
#include "tests/support/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace support {

namespace {

std::mutex childrenLock;
std::set<pid_t> children;

void Forget(pid_t pid)
{
    std::lock_guard<std::mutex> hold(childrenLock);
    children.erase(pid);
}

bool Executable(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file that exec would run: the program itself when it names a path, else the first
// executable of that name on PATH; empty when there is none.
std::string Resolve(const std::string& program)
{
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (Executable(candidate)) {
            return candidate;
        }
    }
    return {};
}

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, std::string* error,
            const SpawnOptions& options)
{
    std::string file = Resolve(program);
    if (file.empty()) {
        *error = program + " is not installed (not found on PATH)";
        return -1;
    }
    // Everything the child needs is made before the fork: after it, the child only calls what
    // is safe in a copy of a process that may have other threads.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // The child goes with this process, even when a test crashes, so that no server or
        // program is left running behind it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        if (options.quietStdout || options.quietStderr) {
            int null = open("/dev/null", O_RDWR | O_CLOEXEC);
            if (options.quietStdout) {
                dup2(null, STDOUT_FILENO);
            }
            if (options.quietStderr) {
                dup2(null, STDERR_FILENO);
            }
        }
        if (options.inheritFd >= 0) {
            fcntl(options.inheritFd, F_SETFD, 0);
        }
        execv(file.c_str(), argv.data());
        int failure = errno;
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == (ssize_t)sizeof failure) {
        waitpid(pid, nullptr, 0);
        *error = "cannot start " + program + ": " + std::strerror(failure);
        return -1;
    }
    std::lock_guard<std::mutex> hold(childrenLock);
    children.insert(pid);
    return pid;
}

bool IsOurs(pid_t pid)
{
    std::lock_guard<std::mutex> hold(childrenLock);
    return pid > 0 && children.count(pid) != 0;
}

bool Signal(pid_t pid, int signal)
{
    if (pid <= 0 || !IsOurs(pid)) {
        return false;
    }
    return kill(pid, signal) == 0;
}

bool Ended(pid_t pid, Ending* ending)
{
    *ending = Ending{};
    if (!IsOurs(pid)) {
        return true;
    }
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) {
        return false;
    }
    Forget(pid);
    if (done != pid) {
        return true;  // not a child after all: NotOurs
    }
    if (WIFEXITED(status)) {
        ending->kind = Ending::Exited;
        ending->code = WEXITSTATUS(status);
    } else {
        ending->kind = Ending::Signalled;
        ending->code = WTERMSIG(status);
    }
    return true;
}

Ending Wait(pid_t pid, int timeoutMs)
{
    Ending ending;
    const double deadline = NowMs() + timeoutMs;
    for (int pause = 1; !Ended(pid, &ending); pause = std::min(pause * 2, 10)) {
        if (NowMs() >= deadline) {
            Signal(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            Forget(pid);
            ending.kind = Ending::TimedOut;
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    return ending;
}

int WaitExit(pid_t pid, int timeoutMs)
{
    Ending ending = Wait(pid, timeoutMs);
    return ending.kind == Ending::Exited ? ending.code : -1;
}

void Stop(pid_t pid, int timeoutMs)
{
    if (Signal(pid, SIGTERM)) {
        Wait(pid, timeoutMs);
    }
}

int RunInChild(bool asOtherUser, int (*body)(void*), void* context)
{
    pid_t child = fork();
    if (child < 0) {
        return 102;
    }
    if (child == 0) {
        if (asOtherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        _exit(body(context));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace support
