// Windows of other processes as the window manager sees them: handles for them, the calls
// that reach them, and serving what other processes ask of our own windows. Layer-internal.
#pragma once

#include <windows.h>

#include <vector>

namespace user {

// A handle for the top-level window of the class in another process of this user, or null.
HWND FindWindowElsewhere(LPCSTR className, LPCSTR windowName);
// True for a handle that FindWindowElsewhere gave out.
bool IsRemoteWindow(HWND handle);
// SendMessageA to a window of another process. Only WM_COPYDATA crosses; its result comes
// back once the other process has handled it, or 0 when it did not answer within a few
// seconds.
LRESULT SendToRemote(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// SetForegroundWindow on a window of another process.
BOOL RaiseRemote(HWND handle);

// A top-level window has been made or is going: the first window of each class without an
// owner is the one other processes reach.
void PublishWindow(HWND handle, const char* className);
void WithdrawWindow(HWND handle);

// Serves the requests of other processes, as a message sent from another thread is served:
// inside message retrieval, modal loops included. Reading them never waits. While one
// request is being handled, those that arrive wait until its handler has returned, so that
// a handler's message box never serves another request from inside itself.
void ServeOtherProcesses();
// Answers the request being handled now (ReplyMessage); false when none is.
bool ReplyToOtherProcess(LRESULT result);
// Descriptors that wake the wait on the display when another process asks something.
std::vector<int> OtherProcessDescriptors();
// Milliseconds until serving has something to do without a descriptor waking it (a
// request's deadline, or a request waiting its turn): 0 for now, -1 for nothing.
int OtherProcessesWait();

}  // namespace user
