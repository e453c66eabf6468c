// Windows of other processes: FindWindowA, SendMessageA with WM_COPYDATA and
// SetForegroundWindow across processes, and serving such requests for our own windows.
#include "remote_internal.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "platform/handles/handle_table_internal.h"
#include "platform/ipc/ipc_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Waits are bounded on both ends: a second start gives up on a running copy that does not
// answer within a few seconds, and a running copy gives a silent peer at most one second.
constexpr int CALL_TIMEOUT_MS = 5000;
constexpr int SERVE_TIMEOUT_MS = 1000;
// Requests served in one round, so a flood from other processes cannot starve the display.
constexpr int REQUESTS_PER_ROUND = 8;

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
    if (!ipc::Call(r->className, request, &result, CALL_TIMEOUT_MS)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return static_cast<LRESULT>(result);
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
    return ipc::Call(r->className, request, &result, CALL_TIMEOUT_MS) && result != 0;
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

void ServeOtherProcesses()
{
    // A request may show a message box and so serve further requests from inside itself;
    // each round therefore works on its own copy of the list.
    for (int listener : ipc::ListeningDescriptors()) {
        for (int n = 0; n < REQUESTS_PER_ROUND; n++) {
            int peer = ipc::AcceptPeer(listener);
            if (peer < 0) {
                break;
            }
            ipc::Request request;
            if (!ipc::ReadRequest(peer, &request, SERVE_TIMEOUT_MS)) {
                close(peer);
                continue;
            }
            auto it = Published().find(ipc::ClassOfDescriptor(listener));
            LRESULT result = 0;
            if (it != Published().end() && GetWindow(it->second) != nullptr) {
                result = Serve(it->second, request);
            }
            ipc::Reply(peer, static_cast<int64_t>(result), SERVE_TIMEOUT_MS);
            close(peer);
        }
    }
}

std::vector<int> OtherProcessDescriptors()
{
    return ipc::ListeningDescriptors();
}

}  // namespace user
