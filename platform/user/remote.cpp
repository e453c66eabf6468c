// Windows of other processes: FindWindowA, SendMessageA with WM_COPYDATA and
// SetForegroundWindow across processes, and serving such requests for our own windows.
#include "remote_internal.h"

#include <unistd.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "message_internal.h"
#include "platform/handles/handle_table_internal.h"
#include "platform/ipc/ipc_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Waits are bounded on both ends: a second start gives up on a running copy that does not
// answer within a few seconds, and a running copy gives a peer at most one second to send
// its request, without ever waiting for it.
constexpr int CALL_TIMEOUT_MS = 5000;
constexpr int REQUEST_DEADLINE_MS = 1000;
// Connections whose request is still arriving; beyond this the oldest is dropped, so peers
// that connect and say nothing cannot pile up descriptors.
constexpr size_t MAX_INCOMING = 16;
// Connections taken from each listening socket in one round, so that a flood from other
// processes cannot starve the display.
constexpr int ACCEPTS_PER_ROUND = 32;
// Requests that wait for the one being handled; one more is refused at once.
constexpr size_t MAX_WAITING = 8;

// A complete request that waits its turn. Its peer has been answered already unless this is
// the request that is served next, which keeps its peer until the window procedure returns
// or calls ReplyMessage.
struct WaitingRequest {
    std::string className;
    ipc::Request request;
    int peer = -1;
};

// A connection whose request is still arriving, and the class whose socket it came to.
struct Connection {
    ipc::Incoming in;
    std::string className;
};

struct Serving {
    std::deque<Connection> incoming;
    std::deque<WaitingRequest> waiting;
    // True while a window procedure handles a request; requests that arrive meanwhile,
    // inside whatever modal loop it runs, wait until it has returned.
    bool busy = false;
    int peer = -1;  // the peer of the request being handled, until it has been answered
};

Serving& Srv()
{
    static Serving serving;
    return serving;
}

struct RemoteWindow {
    std::string className;
};

using RemoteTable = handles::OwningTable<RemoteWindow, handles::Tag::RemoteWindow>;

RemoteTable& Remotes()
{
    static RemoteTable table;
    return table;
}

// The window that each published class stands for.
std::map<std::string, HWND>& Published()
{
    static std::map<std::string, HWND> published;
    return published;
}

std::string Lower(const char* text)
{
    std::string s = text;
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

LRESULT Serve(HWND target, const ipc::Request& request)
{
    switch (request.op) {
    case ipc::Op::Raise:
        return SetForegroundWindow(target);
    case ipc::Op::CopyData: {
        COPYDATASTRUCT data = {};
        data.dwData = static_cast<ULONG_PTR>(request.dwData);
        data.cbData = static_cast<DWORD>(request.payload.size());
        data.lpData = request.payload.empty() ? nullptr : const_cast<uint8_t*>(request.payload.data());
        return SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    }
    return 0;
}

}  // namespace

HWND FindWindowElsewhere(LPCSTR className, LPCSTR windowName)
{
    // Another process's title is not asked for: a lookup by title alone, or by class and
    // title, finds windows of this process only.
    if (className == nullptr || IS_INTRESOURCE(className) || windowName != nullptr) {
        return nullptr;
    }
    std::string name = Lower(className);
    if (!ipc::FindPeer(name)) {
        return nullptr;
    }
    HWND found = nullptr;
    Remotes().ForEach([&](uintptr_t handle, RemoteWindow* r) {
        if (r->className == name) {
            found = reinterpret_cast<HWND>(handle);
        }
    });
    if (found == nullptr) {
        auto remote = std::make_unique<RemoteWindow>();
        remote->className = name;
        found = reinterpret_cast<HWND>(Remotes().Add(std::move(remote)));
    }
    return found;
}

bool IsRemoteWindow(HWND handle)
{
    return Remotes().Get(handle) != nullptr;
}

LRESULT SendToRemote(HWND handle, UINT message, WPARAM, LPARAM lParam)
{
    RemoteWindow* r = Remotes().Get(handle);
    if (r == nullptr || message != WM_COPYDATA || lParam == 0) {
        return 0;
    }
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ipc::Request request;
    request.op = ipc::Op::CopyData;
    request.dwData = data->dwData;
    if (data->cbData > ipc::MAX_PAYLOAD || (data->cbData != 0 && data->lpData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data->lpData);
    request.payload.assign(bytes, bytes + data->cbData);
    int64_t result = 0;
    switch (ipc::Call(r->className, request, &result, CALL_TIMEOUT_MS)) {
    case ipc::CallResult::Answered:
        return static_cast<LRESULT>(result);
    case ipc::CallResult::Refused:
        SetLastError(ERROR_BUSY);
        return 0;
    case ipc::CallResult::NoAnswer:
        break;
    }
    SetLastError(ERROR_TIMEOUT);
    return 0;
}

BOOL RaiseRemote(HWND handle)
{
    RemoteWindow* r = Remotes().Get(handle);
    if (r == nullptr) {
        return FALSE;
    }
    ipc::Request request;
    request.op = ipc::Op::Raise;
    int64_t result = 0;
    return ipc::Call(r->className, request, &result, CALL_TIMEOUT_MS) == ipc::CallResult::Answered &&
           result != 0;
}

void PublishWindow(HWND handle, const char* className)
{
    std::string name = Lower(className);
    if (Published().count(name) != 0) {
        return;
    }
    if (ipc::Publish(name) >= 0) {
        Published()[name] = handle;
    }
}

void WithdrawWindow(HWND handle)
{
    for (auto it = Published().begin(); it != Published().end(); ++it) {
        if (it->second == handle) {
            ipc::Withdraw(it->first);
            Published().erase(it);
            return;
        }
    }
}

namespace {

HWND TargetOf(const std::string& className)
{
    auto it = Published().find(className);
    return it != Published().end() && GetWindow(it->second) != nullptr ? it->second : nullptr;
}

void Answer(int peer, LRESULT result)
{
    ipc::Reply(peer, static_cast<int64_t>(result));
    close(peer);
}

// Hands a complete request on. Bringing a window to the front opens no modal loop and is
// done at once; anything else waits its turn behind the request being handled.
void Take(const std::string& className, ipc::Request request, int peer)
{
    Serving& s = Srv();
    if (request.op == ipc::Op::Raise) {
        HWND target = TargetOf(className);
        Answer(peer, target != nullptr ? Serve(target, request) : 0);
        return;
    }
    if (s.waiting.size() >= MAX_WAITING) {
        ipc::Refuse(peer);
        close(peer);
        return;
    }
    // Only the request served next keeps its peer waiting for the result; one that queues
    // behind another is answered now, since the one ahead may keep a message box up for as
    // long as the user likes.
    if (s.busy || !s.waiting.empty()) {
        Answer(peer, 0);
        peer = -1;
    }
    s.waiting.push_back(WaitingRequest{className, std::move(request), peer});
}

struct CompleteRequest {
    std::string className;
    ipc::Request request;
    int fd;
};

// Reads what a connection has sent so far. True when it is done with: its request complete
// (added to `complete`), or the connection closed for saying nothing usable in time.
bool ReadFrom(Connection& connection, DWORD now, std::vector<CompleteRequest>* complete)
{
    ipc::Request request;
    ipc::Progress progress = ipc::ReadAvailable(&connection.in, &request);
    bool late = static_cast<int32_t>(now - static_cast<DWORD>(connection.in.deadline)) >= 0;
    if (progress == ipc::Progress::Waiting && !late) {
        return false;
    }
    if (progress == ipc::Progress::Complete) {
        complete->push_back(
            CompleteRequest{std::move(connection.className), std::move(request), connection.in.fd});
    } else {
        close(connection.in.fd);  // the peer gets no answer
    }
    return true;
}

// Takes new connections and reads every connection in progress as far as it has come.
void ReadIncoming()
{
    Serving& s = Srv();
    DWORD now = Now();
    std::vector<CompleteRequest> complete;
    for (size_t i = 0; i < s.incoming.size();) {
        if (ReadFrom(s.incoming[i], now, &complete)) {
            s.incoming.erase(s.incoming.begin() + static_cast<ptrdiff_t>(i));
        } else {
            i++;
        }
    }
    for (int listener : ipc::ListeningDescriptors()) {
        for (int n = 0; n < ACCEPTS_PER_ROUND; n++) {
            Connection connection;
            connection.in.fd = ipc::AcceptPeer(listener);
            if (connection.in.fd < 0) {
                break;
            }
            connection.in.deadline = static_cast<int64_t>(now) + REQUEST_DEADLINE_MS;
            connection.className = ipc::ClassOfDescriptor(listener);
            // Most peers have sent their request by the time they are accepted; only one that
            // has not takes a place among the connections in progress.
            if (ReadFrom(connection, now, &complete)) {
                continue;
            }
            if (s.incoming.size() >= MAX_INCOMING) {
                close(s.incoming.front().in.fd);
                s.incoming.pop_front();
            }
            s.incoming.push_back(std::move(connection));
        }
    }
    // Bringing a window to the front sends messages whose handlers may retrieve others, and
    // so come back here; the list is settled before that can happen.
    for (CompleteRequest& c : complete) {
        Take(c.className, std::move(c.request), c.fd);
    }
}

// Handles the waiting requests one after another, each to its end before the next.
void HandleWaiting()
{
    Serving& s = Srv();
    while (!s.busy && !s.waiting.empty()) {
        WaitingRequest next = std::move(s.waiting.front());
        s.waiting.pop_front();
        HWND target = TargetOf(next.className);
        s.busy = true;
        s.peer = next.peer;
        LRESULT result = target != nullptr ? Serve(target, next.request) : 0;
        if (s.peer >= 0) {
            Answer(s.peer, result);
        }
        s.peer = -1;
        s.busy = false;
    }
}

}  // namespace

void ServeOtherProcesses()
{
    ReadIncoming();
    HandleWaiting();
}

bool ReplyToOtherProcess(LRESULT result)
{
    Serving& s = Srv();
    if (!s.busy) {
        return false;
    }
    if (s.peer >= 0) {
        Answer(s.peer, result);
        s.peer = -1;
    }
    return true;
}

std::vector<int> OtherProcessDescriptors()
{
    std::vector<int> fds = ipc::ListeningDescriptors();
    for (const Connection& connection : Srv().incoming) {
        fds.push_back(connection.in.fd);
    }
    return fds;
}

int OtherProcessesWait()
{
    const Serving& s = Srv();
    if (!s.busy && !s.waiting.empty()) {
        return 0;
    }
    int wait = -1;
    DWORD now = Now();
    for (const Connection& connection : s.incoming) {
        int left = static_cast<int32_t>(static_cast<DWORD>(connection.in.deadline) - now);
        left = left < 0 ? 0 : left;
        wait = wait < 0 || left < wait ? left : wait;
    }
    return wait;
}

}  // namespace user

BOOL WINAPI ReplyMessage(LRESULT result)
{
    return user::ReplyToOtherProcess(result) ? TRUE : FALSE;
}
