#include "xvfb_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace sdltest {

namespace {

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool Connectable(int number)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/tmp/.X11-unix/X%d", number);
    bool ok = connect(fd, (sockaddr*)&address, sizeof(address)) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool XvfbSession::Start(int width, int height, std::string* error)
{
    if (!OnPath("Xvfb")) {
        *error = "Xvfb is not installed (Debian package xvfb); the SDL backend tests need it";
        return false;
    }
    // Tests run in parallel, so each process starts its search elsewhere; Xvfb's own lock
    // file settles a race that is lost anyway, and the next number is tried.
    int first = 20 + (int)(getpid() % 400);
    for (int attempt = 0; attempt < 40; ++attempt) {
        int number = first + attempt;
        std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        std::string lockPath = "/tmp/.X" + std::to_string(number) + "-lock";
        if (Exists(socketPath) || Exists(lockPath)) {
            continue;
        }
        std::string name = std::string(":").append(std::to_string(number));
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_t child = fork();
        if (child < 0) {
            *error = "cannot fork for Xvfb";
            return false;
        }
        if (child == 0) {
            // The server goes with the test process, even when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", (char*)nullptr);
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool up = false;
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, nullptr, WNOHANG) == child) {
                exited = true;
                break;
            }
            if (Connectable(number)) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (up) {
            pid_ = child;
            display_ = name;
            setenv("DISPLAY", name.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            return true;
        }
        if (!exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    *error = "Xvfb did not start on any free display";
    return false;
}

void XvfbSession::Stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string Shell(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, got);
    }
    int code = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    return output;
}

std::string WindowInfoField(unsigned long window, const std::string& field)
{
    std::string info = Shell("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(field + ":");
        if (at != std::string::npos) {
            std::string value = line.substr(at + field.size() + 1);
            size_t begin = value.find_first_not_of(' ');
            return begin == std::string::npos ? std::string() : value.substr(begin);
        }
    }
    return {};
}

Screenshot CaptureScreen(int width, int height)
{
    Screenshot shot;
    std::string raw = Shell("import -window root -depth 8 rgb:- 2>/dev/null");
    if (raw.size() != (size_t)width * height * 3) {
        return shot;
    }
    shot.width = width;
    shot.height = height;
    shot.pixels.resize((size_t)width * height);
    for (size_t i = 0; i < shot.pixels.size(); ++i) {
        auto byte = [&](size_t k) {
            return (uint32_t)(uint8_t)raw[i * 3 + k];
        };
        shot.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return shot;
}

}  // namespace sdltest
