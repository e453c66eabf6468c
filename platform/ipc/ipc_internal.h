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
// A reply is the magic and the window procedure's 64-bit result.
constexpr size_t REPLY_SIZE = 12;

std::vector<uint8_t> EncodeRequest(const Request& request);

enum class Parse { Incomplete, Complete, Invalid };
// Parses the bytes received so far. Complete sets *out and *consumed; Invalid means the
// bytes can never become a request (wrong magic, unknown op, a payload over the cap).
Parse ParseRequest(const uint8_t* data, size_t size, Request* out, size_t* consumed);

// The directory that holds the sockets of this user's windows, created when missing. Empty
// when it is unsafe to use: not a directory, a link, not ours, or open to others.
std::string UserDirectory();

// Looks for a live window of the class in another process of this user. When there is none
// and no other process is starting one, this process claims the class until it publishes a
// window of it or ends; while another process holds the claim, the lookup waits for it up to
// a few seconds. A socket left by a process that died counts as no window.
bool FindPeer(const std::string& className);

// Makes a top-level window of the class reachable from other processes. Returns the
// listening descriptor, or -1 when a live window of the class exists elsewhere or the
// directory cannot be used. Gives up this process's claim on the class either way.
int Publish(const std::string& className);
// Stops listening for the class and removes its socket if it is still this process's.
void Withdraw(const std::string& className);
// The listening descriptors, for the wait on the display.
std::vector<int> ListeningDescriptors();
// The class a listening descriptor serves; empty for an unknown descriptor.
std::string ClassOfDescriptor(int fd);

// Accepts one waiting connection. Returns -1 when none is waiting; a peer of another user is
// accepted and dropped, and the next one is tried.
int AcceptPeer(int listenFd);
// Reads one request within timeoutMs in total, whatever the peer does. False for a peer
// that is silent, too slow, closes early or sends something that is not a request.
bool ReadRequest(int fd, Request* out, int timeoutMs);
// Sends the result of a request within timeoutMs; a peer that has gone is ignored.
void Reply(int fd, int64_t result, int timeoutMs);

// Delivers a request to the window of the class in another process and waits up to
// timeoutMs for its result. False when there is no such window, or it did not answer in time.
bool Call(const std::string& className, const Request& request, int64_t* result, int timeoutMs);

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

}  // namespace ipc
