// Reaching the windows of other copies of a program: the per-user socket directory, the lookup
// that waits for a copy still starting, publishing a window, the wire format of a request and
// the bounded reads and writes on both ends. This library knows sockets and files only; the
// window manager decides what a request does. Layer-internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ipc {

// What one process may ask of a window in another.
enum class Op : uint32_t {
    Raise = 1,     // bring the window to the front and give it the focus
    CopyData = 2,  // WM_COPYDATA with dwData and the payload
};

struct Request {
    Op op = Op::Raise;
    uint64_t dwData = 0;
    std::vector<uint8_t> payload;
};

// A request is a fixed header (magic, op, dwData, payload length, all little-endian) and the
// payload. The payload is capped well above any path, so a peer cannot make the receiver
// allocate without bound.
constexpr size_t REQUEST_HEADER_SIZE = 20;
constexpr uint32_t MAX_PAYLOAD = 64 * 1024;
// A reply is a magic and the window procedure's 64-bit result. A request the receiver has no
// room for is answered with the refusal's magic and a result of 0.
constexpr size_t REPLY_SIZE = 12;

std::vector<uint8_t> EncodeRequest(const Request& request);

enum class Parse { Incomplete, Complete, Invalid };
// Parses the bytes received so far. Complete sets *out and *consumed; Invalid means the
// bytes can never become a request (wrong magic, unknown op, a payload over the cap).
Parse ParseRequest(const uint8_t* data, size_t size, Request* out, size_t* consumed);

// The directory that holds the sockets of this user's windows, created when missing. Empty
// when it is unsafe to use: not a directory, a link, not ours, or open to others. The first
// time that happens the process says so on standard error, since copies of the program then
// no longer find each other.
std::string UserDirectory();

// Looks for a live window of the class in another process of this user. When there is none
// and no other process is starting one, this process claims the class until it publishes a
// window of it or ends; while another process holds the claim, the lookup waits for it up to
// a few seconds. A socket left by a process that died counts as no window.
bool FindPeer(const std::string& className);

// Makes a top-level window of the class reachable from other processes. Returns the
// listening descriptor, or -1 when a live window of the class exists elsewhere or the
// directory cannot be used. Gives up this process's claim on the class either way. Sockets
// still published when the process exits are removed on the way out.
int Publish(const std::string& className);
// Stops listening for the class and removes its socket if it is still this process's.
void Withdraw(const std::string& className);
// The listening descriptors, for the wait on the display.
std::vector<int> ListeningDescriptors();
// The class a listening descriptor serves; empty for an unknown descriptor.
std::string ClassOfDescriptor(int fd);

// Accepts one waiting connection, non-blocking. Returns -1 when none is waiting; a peer of
// another user is accepted and dropped, and the next one is tried.
int AcceptPeer(int listenFd);

// A connection whose request is still arriving. It is read only as far as the bytes that are
// there, so that a peer that is slow or silent never holds up the receiver.
struct Incoming {
    int fd = -1;
    int64_t deadline = 0;  // on whichever clock the caller keeps
    std::vector<uint8_t> received;
};
enum class Progress { Waiting, Complete, Failed };
// Takes what the peer has sent so far without waiting. Complete sets *out; Failed means the
// peer closed early or sent something that is not a request.
Progress ReadAvailable(Incoming* connection, Request* out);
// Answers a request without waiting: its result, or a refusal. A reply is far smaller than
// a socket's buffer, so it goes at once unless the peer has gone, which is ignored.
void Reply(int fd, int64_t result);
void Refuse(int fd);

enum class CallResult { Answered, Refused, NoAnswer };
// Delivers a request to the window of the class in another process and waits up to
// timeoutMs for its answer. NoAnswer when there is no such window, or it did not answer in
// time.
CallResult Call(const std::string& className, const Request& request, int64_t* result, int timeoutMs);

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

}  // namespace ipc
