// The message queue's internal entry points, shared by the window manager's modules and by
// the parts of the layer that run their own modal loops. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user {

// Posts a message that came from the hardware (pointer or keyboard) rather than from the
// program; such messages are retrieved after the program's own posted messages.
void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen);

// A pointer event as the hardware reported it. It waits in the input queue unrouted and
// finds its window only when retrieval reaches it, so that a capture taken while handling
// an earlier message (a press that starts a drag) already routes the moves and the release
// that arrived together with that press.
struct PendingPointer {
    UINT clientMessage = 0;  // WM_MOUSEMOVE, or 0 for a button
    int button = 0;
    bool down = false;
    POINT screen = {0, 0};
    WPARAM keys = 0;  // the MK_ flags when the event happened
    DWORD time = 0;
};
void PostPendingPointer(const PendingPointer& pointer);
void RemoveWindowMessages(HWND window);
void KillWindowTimers(HWND window);

// Waits until an event arrives or timeoutMs (negative: without limit) pass on the backend
// clock, presenting every changed frame first and turning the events into messages.
void WaitForWork(int timeoutMs);
// Milliseconds on the backend clock.
DWORD Now();

}  // namespace user
