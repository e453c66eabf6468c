// Sockets between copies of a program: one Unix socket per published window class in a
// directory only this user can enter, a lock file per class that serialises copies starting
// at the same moment, and reads and writes that never wait past a deadline.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ipc_internal.h"

namespace ipc {

namespace {

constexpr uint8_t REPLY_MAGIC[4] = {'Z', 'W', 'A', '1'};
constexpr uint8_t REFUSAL_MAGIC[4] = {'Z', 'W', 'B', '1'};
// How long a lookup waits for a copy that is still starting, and how often it looks again.
constexpr int LOOKUP_WAIT_MS = 4000;
constexpr int LOOKUP_RETRY_MS = 5;
constexpr size_t MAX_CLASS_NAME = 64;

struct Listener {
    int fd = -1;
    ino_t inode = 0;
};

struct State {
    std::map<std::string, Listener> listeners;
    std::map<std::string, int> claims;  // lock descriptors held while a window is being made
};

State& S()
{
    static State state;
    return state;
}

// A directory is safe to keep sockets in when it is a real directory of this user that no
// one else may enter.
bool SafeDirectory(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Letters, digits and the underscore stand for themselves, lowered, since class names compare
// without case; anything else is spelled out in hex, so no name can leave the directory.
std::string Encode(const std::string& text)
{
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_') {
            out += static_cast<char>(std::tolower(c));
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// The file name for a class. Copies on different displays are different sessions of the
// user, as on a desktop system, so the display is part of the name.
std::string FileStem(const std::string& className)
{
    std::string stem = "window-" + Encode(className);
    const char* display = getenv("WAYLAND_DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        display = getenv("DISPLAY");
    }
    if (display != nullptr && display[0] != '\0') {
        stem += "@" + Encode(display);
    }
    return stem;
}

bool SocketAddress(const std::string& className, sockaddr_un* address, std::string* path)
{
    if (className.empty() || className.size() > MAX_CLASS_NAME) {
        return false;
    }
    std::string dir = UserDirectory();
    if (dir.empty()) {
        return false;
    }
    *path = dir + "/" + FileStem(className) + ".sock";
    if (path->size() >= sizeof(address->sun_path)) {
        return false;
    }
    memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    memcpy(address->sun_path, path->c_str(), path->size() + 1);
    return true;
}

std::string LockPath(const std::string& className)
{
    std::string dir = UserDirectory();
    return dir.empty() ? std::string() : dir + "/" + FileStem(className) + ".lock";
}

void Pause(int ms)
{
    poll(nullptr, 0, ms);
}

// The uid of the process at the other end of a connected socket, or -1.
long PeerUid(int fd)
{
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials)) {
        return -1;
    }
    return static_cast<long>(credentials.uid);
}

// Connects to the socket of a class within the deadline; -1 when nothing listens there. A
// listener whose backlog is full is waited for, since it is alive.
int Connect(const std::string& className, int64_t deadline)
{
    sockaddr_un address;
    std::string path;
    if (!SocketAddress(className, &address, &path)) {
        return -1;
    }
    for (;;) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return -1;
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            if (PeerUid(fd) == static_cast<long>(geteuid())) {
                return fd;
            }
            close(fd);
            return -1;
        }
        int error = errno;
        close(fd);
        if (error != EAGAIN || MonotonicMs() >= deadline) {
            return -1;
        }
        Pause(LOOKUP_RETRY_MS);
    }
}

void ReleaseClaim(const std::string& className)
{
    auto it = S().claims.find(className);
    if (it != S().claims.end()) {
        close(it->second);  // closing the only descriptor of the lock file releases the lock
        S().claims.erase(it);
    }
}

// Waits until the descriptor is ready for the events or the deadline passes.
bool WaitReady(int fd, short events, int64_t deadline)
{
    for (;;) {
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) {
            return false;
        }
        pollfd p = {fd, events, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Moves exactly size bytes through `step` (one non-blocking send or recv) before the
// deadline, waiting for `events` whenever the socket is not ready.
template <typename Step>
bool TransferAll(int fd, short events, size_t size, int64_t deadline, Step step)
{
    while (size > 0) {
        ssize_t n = step(size);
        if (n > 0) {
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReady(fd, events, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

// Writes exactly size bytes before the deadline; a closed peer fails it rather than
// raising SIGPIPE.
bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t deadline)
{
    return TransferAll(fd, POLLOUT, size, deadline, [&](size_t left) {
        ssize_t n = send(fd, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
        }
        return n;
    });
}

// Reads exactly size bytes before the deadline.
bool ReadAll(int fd, uint8_t* data, size_t size, int64_t deadline)
{
    return TransferAll(fd, POLLIN, size, deadline, [&](size_t left) {
        ssize_t n = recv(fd, data, left, MSG_DONTWAIT);
        if (n > 0) {
            data += n;
        }
        return n;
    });
}

// A program that ends without destroying its windows (after a quit signal, say) must not
// leave its sockets behind for the next start to find.
void WithdrawAll()
{
    while (!S().listeners.empty()) {
        Withdraw(S().listeners.begin()->first);
    }
}

}  // namespace

int64_t MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string UserDirectory()
{
    // The runtime directory is private to the user by its own rules; under /tmp, where anyone
    // may create names, the directory is made by us and checked before every use, so a name
    // planted by someone else is never trusted.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (runtime != nullptr && runtime[0] == '/') {
        dir = std::string(runtime) + "/zanso";
    } else {
        dir = "/tmp/zanso-" + std::to_string(static_cast<unsigned long>(geteuid()));
    }
    if ((mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && SafeDirectory(dir)) {
        return dir;
    }
    // Refusing the directory quietly would look like a program that forgot it was already
    // running, so the reason is told, once.
    static bool told = false;
    if (!told) {
        told = true;
        fprintf(stderr,
                "%s: %s is not a private directory of this user (a link, owned by another user, or "
                "open to others); other copies of the program will not be found\n",
                program_invocation_short_name, dir.c_str());
    }
    return std::string();
}

bool FindPeer(const std::string& className)
{
    int64_t deadline = MonotonicMs() + LOOKUP_WAIT_MS;
    if (S().claims.count(className) != 0) {
        int fd = Connect(className, deadline);
        if (fd >= 0) {
            close(fd);
        }
        return fd >= 0;
    }
    std::string lockPath = LockPath(className);
    int lock =
        lockPath.empty() ? -1 : open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    for (;;) {
        int fd = Connect(className, deadline);
        if (fd >= 0) {
            close(fd);
            if (lock >= 0) {
                close(lock);
            }
            return true;
        }
        if (lock < 0) {
            return false;
        }
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // No one else is starting. A copy that published between our connect and the lock
            // would have given its claim up first, so one more look settles it.
            fd = Connect(className, deadline);
            if (fd >= 0) {
                close(fd);
                close(lock);
                return true;
            }
            S().claims[className] = lock;
            return false;
        }
        if (MonotonicMs() >= deadline) {
            // The copy holding the claim is stuck; rather than never start, start beside it.
            close(lock);
            return false;
        }
        Pause(LOOKUP_RETRY_MS);
    }
}

int Publish(const std::string& className)
{
    if (S().listeners.count(className) != 0) {
        return -1;
    }
    sockaddr_un address;
    std::string path;
    int result = -1;
    if (SocketAddress(className, &address, &path)) {
        int live = Connect(className, MonotonicMs() + LOOKUP_WAIT_MS);
        if (live >= 0) {
            close(live);
        } else {
            // Whatever is left at the path belongs to a process that is gone.
            unlink(path.c_str());
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            struct stat st;
            if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                listen(fd, 16) == 0 && lstat(path.c_str(), &st) == 0) {
                S().listeners[className] = Listener{fd, st.st_ino};
                result = fd;
                static bool removedAtExit = false;
                if (!removedAtExit) {
                    removedAtExit = true;
                    atexit(WithdrawAll);
                }
            } else if (fd >= 0) {
                close(fd);
            }
        }
    }
    ReleaseClaim(className);
    return result;
}

void Withdraw(const std::string& className)
{
    auto it = S().listeners.find(className);
    if (it == S().listeners.end()) {
        return;
    }
    sockaddr_un address;
    std::string path;
    struct stat st;
    if (SocketAddress(className, &address, &path) && lstat(path.c_str(), &st) == 0 &&
        st.st_ino == it->second.inode) {
        unlink(path.c_str());
    }
    close(it->second.fd);
    S().listeners.erase(it);
}

std::vector<int> ListeningDescriptors()
{
    std::vector<int> fds;
    for (const auto& [name, listener] : S().listeners) {
        fds.push_back(listener.fd);
    }
    return fds;
}

std::string ClassOfDescriptor(int fd)
{
    for (const auto& [name, listener] : S().listeners) {
        if (listener.fd == fd) {
            return name;
        }
    }
    return std::string();
}

int AcceptPeer(int listenFd)
{
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return -1;
        }
        if (PeerUid(fd) == static_cast<long>(geteuid())) {
            return fd;
        }
        close(fd);
    }
}

Progress ReadAvailable(Incoming* connection, Request* out)
{
    uint8_t chunk[4096];
    for (;;) {
        size_t consumed = 0;
        if (!connection->received.empty()) {
            Parse parse =
                ParseRequest(connection->received.data(), connection->received.size(), out, &consumed);
            if (parse == Parse::Complete) {
                return Progress::Complete;
            }
            if (parse == Parse::Invalid) {
                return Progress::Failed;
            }
        }
        ssize_t n = recv(connection->fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            connection->received.insert(connection->received.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Progress::Waiting : Progress::Failed;
    }
}

namespace {

void SendReply(int fd, const uint8_t* magic, int64_t result)
{
    uint8_t reply[REPLY_SIZE];
    memcpy(reply, magic, 4);
    uint64_t value = static_cast<uint64_t>(result);
    for (int i = 0; i < 8; i++) {
        reply[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    while (send(fd, reply, sizeof(reply), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

}  // namespace

void Reply(int fd, int64_t result)
{
    SendReply(fd, REPLY_MAGIC, result);
}

void Refuse(int fd)
{
    SendReply(fd, REFUSAL_MAGIC, 0);
}

CallResult Call(const std::string& className, const Request& request, int64_t* result, int timeoutMs)
{
    int64_t deadline = MonotonicMs() + timeoutMs;
    int fd = Connect(className, deadline);
    if (fd < 0) {
        return CallResult::NoAnswer;
    }
    std::vector<uint8_t> bytes = EncodeRequest(request);
    uint8_t reply[REPLY_SIZE];
    bool ok =
        WriteAll(fd, bytes.data(), bytes.size(), deadline) && ReadAll(fd, reply, sizeof(reply), deadline);
    close(fd);
    if (ok && memcmp(reply, REFUSAL_MAGIC, sizeof(REFUSAL_MAGIC)) == 0) {
        return CallResult::Refused;
    }
    if (!ok || memcmp(reply, REPLY_MAGIC, sizeof(REPLY_MAGIC)) != 0) {
        return CallResult::NoAnswer;
    }
    uint64_t value = 0;
    for (int i = 0; i < 8; i++) {
        value |= static_cast<uint64_t>(reply[4 + i]) << (8 * i);
    }
    *result = static_cast<int64_t>(value);
    return CallResult::Answered;
}

}  // namespace ipc
