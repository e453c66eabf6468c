// The message queue: sending, posting, retrieval with its priorities (posted messages, then
// input, then paints, then timers), timers, and the wait on the backend when nothing is left.
// Modal loops anywhere in the layer are plain nested retrieval loops on the one thread.
#include <windows.h>

#include <algorithm>
#include <deque>

#include "input_internal.h"
#include "message_internal.h"
#include "remote_internal.h"
#include "window_internal.h"

namespace user {

HWND NextWindowToPaint(HWND filter);

namespace {

struct Queued {
    MSG msg;
    bool input = false;
    bool pending = false;  // a pointer event not routed yet
    PendingPointer pointer;
    bool paintedBefore = false;  // a pending move that has already let a paint go first
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    DWORD due;
    TIMERPROC procedure;
};

struct Queue {
    std::deque<Queued> messages;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    DWORD lastTime = 0;
    POINT lastPos = {0, 0};
    UINT_PTR nextTimerId = 1;
};

Queue& Q()
{
    static Queue queue;
    return queue;
}

POINT PointerOnScreen()
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

bool Matches(HWND message, HWND filter)
{
    if (filter == nullptr) {
        return true;
    }
    if (filter == reinterpret_cast<HWND>(-1)) {
        return message == nullptr;
    }
    return message == filter || IsChild(filter, message);
}

bool InRange(UINT message, UINT min, UINT max)
{
    if (min == 0 && max == 0) {
        return true;
    }
    return message >= min && message <= max;
}

// Reads everything the backend has ready without waiting.
void PumpBackend()
{
    backend::Backend* b = backend::Current();
    if (b == nullptr) {
        return;
    }
    backend::Event event;
    std::vector<int> fds = OtherProcessDescriptors();
    while (b->WaitEvent(&event, 0, fds)) {
        // A descriptor stays readable until its request is served, which happens after the
        // pump; asking again would only hear the same wake-up.
        if (event.type == backend::Event::Wakeup) {
            break;
        }
        HandleBackendEvent(event);
    }
}

// Routes the earliest pointer event still waiting in the input queue. Routing sends
// WM_SETCURSOR, whose handler may use the queue itself, so the event leaves the queue first
// and its message goes back in front of the input that is left.
bool RouteFirstPending()
{
    auto& messages = Q().messages;
    auto first = std::find_if(messages.begin(), messages.end(), [](const Queued& q) { return q.input; });
    if (first == messages.end() || !first->pending) {
        return false;
    }
    PendingPointer pointer = first->pointer;
    messages.erase(first);
    MSG routed;
    if (RoutePendingPointer(pointer, &routed)) {
        auto at = std::find_if(messages.begin(), messages.end(), [](const Queued& q) { return q.input; });
        messages.insert(at, Queued{routed, true, false, {}, false});
    }
    return true;
}

bool TakeQueued(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool input)
{
    auto& messages = Q().messages;
    if (input) {
        // Input keeps its order: a pointer event is routed only once everything before it
        // has been taken, with the capture and windows as they are then.
        for (;;) {
            auto first =
                std::find_if(messages.begin(), messages.end(), [](const Queued& q) { return q.input; });
            if (first == messages.end() || !first->pending) {
                break;
            }
            RouteFirstPending();
        }
    }
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (it->pending) {
            // Input behind a pointer event that is not routed yet waits for it.
            if (input) {
                break;
            }
            continue;
        }
        if (it->input != input || !Matches(it->msg.hwnd, filter) || !InRange(it->msg.message, min, max)) {
            continue;
        }
        *out = it->msg;
        if (remove) {
            messages.erase(it);
        }
        return true;
    }
    return false;
}

bool TakeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove)
{
    if (!InRange(WM_TIMER, min, max)) {
        return false;
    }
    DWORD now = Now();
    for (Timer& t : Q().timers) {
        if (static_cast<int32_t>(now - t.due) < 0 || !Matches(t.window, filter)) {
            continue;
        }
        *out = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure), now, PointerOnScreen()};
        if (remove) {
            t.due = now + t.interval;
        }
        return true;
    }
    return false;
}

int NextTimerWait()
{
    int wait = -1;
    DWORD now = Now();
    for (const Timer& t : Q().timers) {
        int left = static_cast<int32_t>(t.due - now);
        left = left < 0 ? 0 : left;
        if (wait < 0 || left < wait) {
            wait = left;
        }
    }
    return wait;
}

// A pointer move waiting at the head of the input lets a paint that is due go first, once:
// the moves of a fast drag come faster than a window paints, and each handled move would
// otherwise find the next one already waiting, so that nothing handled were ever shown.
bool MoveLetsPaintFirst(MSG* out, HWND filter, UINT min, UINT max, bool remove)
{
    auto& messages = Q().messages;
    auto first = std::find_if(messages.begin(), messages.end(), [](const Queued& q) { return q.input; });
    if (first == messages.end() || !first->pending || first->pointer.clientMessage != WM_MOUSEMOVE) {
        return false;
    }
    if (first->paintedBefore) {
        // The queue will not run idle while the moves keep coming: what the paint drew is
        // shown before the move is handled.
        PresentFrames();
        return false;
    }
    if (!InRange(WM_PAINT, min, max)) {
        return false;
    }
    HWND w = NextWindowToPaint(filter);
    if (w == nullptr) {
        return false;
    }
    if (remove) {
        first->paintedBefore = true;
    }
    *out = MSG{w, WM_PAINT, 0, 0, Now(), PointerOnScreen()};
    return true;
}

// One round of retrieval; false when nothing matches right now.
bool RetrieveOnce(MSG* out, HWND filter, UINT min, UINT max, bool remove)
{
    PumpBackend();
    ServeOtherProcesses();
    if (TakeQueued(out, filter, min, max, remove, false)) {
        return true;
    }
    if (Q().quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(Q().quitCode), 0, Now(), PointerOnScreen()};
        if (remove) {
            Q().quit = false;
        }
        return true;
    }
    if (MoveLetsPaintFirst(out, filter, min, max, remove)) {
        return true;
    }
    if (TakeQueued(out, filter, min, max, remove, true)) {
        if (remove) {
            NoteMessageRead(*out);
        }
        return true;
    }
    if (InRange(WM_PAINT, min, max)) {
        if (HWND w = NextWindowToPaint(filter)) {
            *out = MSG{w, WM_PAINT, 0, 0, Now(), PointerOnScreen()};
            return true;
        }
    }
    return TakeTimer(out, filter, min, max, remove);
}

bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool block)
{
    for (;;) {
        if (RetrieveOnce(out, filter, min, max, remove)) {
            Q().lastTime = out->time;
            Q().lastPos = out->pt;
            return true;
        }
        if (!block) {
            if (PresentFrames() && RetrieveOnce(out, filter, min, max, remove)) {
                Q().lastTime = out->time;
                Q().lastPos = out->pt;
                return true;
            }
            return false;
        }
        WaitForWork(NextTimerWait());
    }
}

}  // namespace

DWORD Now()
{
    backend::Backend* b = backend::Current();
    return b != nullptr ? b->Ticks() : 0;
}

void WaitForWork(int timeoutMs)
{
    if (PresentFrames()) {
        // A window has been asked to paint: that is the work.
        return;
    }
    backend::Backend* b = backend::Current();
    if (b == nullptr) {
        return;
    }
    // A peer that goes silent wakes no descriptor; its deadline must end the wait instead.
    int serving = OtherProcessesWait();
    if (serving >= 0 && (timeoutMs < 0 || serving < timeoutMs)) {
        timeoutMs = serving;
    }
    backend::Event event;
    std::vector<int> fds = OtherProcessDescriptors();
    if (b->WaitEvent(&event, timeoutMs, fds)) {
        HandleBackendEvent(event);
    }
}

void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    Q().messages.push_back(Queued{MSG{window, message, wParam, lParam, Now(), screen}, true, false, {}});
}

void PostPendingPointer(const PendingPointer& pointer)
{
    // The queue keeps one pending move, the newest: a move right behind another that is still
    // waiting takes its place, with its position, keys and time. Anything in between (a
    // press, a key) keeps both, so that buttons keep their order against the moves.
    auto& messages = Q().messages;
    auto last = std::find_if(messages.rbegin(), messages.rend(), [](const Queued& q) { return q.input; });
    if (pointer.clientMessage == WM_MOUSEMOVE && last != messages.rend() && last->pending &&
        last->pointer.clientMessage == WM_MOUSEMOVE) {
        last->pointer = pointer;
        last->msg.time = pointer.time;
        last->msg.pt = pointer.screen;
        return;
    }
    Queued queued{MSG{}, true, true, pointer};
    queued.msg.time = pointer.time;
    queued.msg.pt = pointer.screen;
    Q().messages.push_back(queued);
}

void RemoveWindowMessages(HWND window)
{
    std::erase_if(Q().messages, [window](const Queued& q) { return q.msg.hwnd == window; });
}

void KillWindowTimers(HWND window)
{
    std::erase_if(Q().timers, [window](const Timer& t) { return t.window == window; });
}

}  // namespace user

using namespace user;

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return IsRemoteWindow(handle) ? SendToRemote(handle, message, wParam, lParam) : 0;
    }
    if (w->procedure == nullptr) {
        return 0;
    }
    return w->procedure(handle, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (handle != nullptr && GetWindow(handle) == nullptr) {
        return FALSE;
    }
    Q().messages.push_back(
        Queued{MSG{handle, message, wParam, lParam, Now(), PointerOnScreen()}, false, false, {}});
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (message == nullptr) {
        return -1;
    }
    if (window != nullptr && window != reinterpret_cast<HWND>(-1) && GetWindow(window) == nullptr) {
        return -1;
    }
    Retrieve(message, window, filterMin, filterMax, true, true);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (message == nullptr) {
        return FALSE;
    }
    return Retrieve(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, false);
}

BOOL WINAPI WaitMessage(void)
{
    MSG m;
    if (RetrieveOnce(&m, nullptr, 0, 0, false)) {
        return TRUE;
    }
    WaitForWork(NextTimerWait());
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* message)
{
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    // Printable characters arrive as the backend's text input; the keys below produce
    // characters that text input does not report.
    int vk = static_cast<int>(message->wParam);
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int ch = 0;
    switch (vk) {
    case VK_RETURN:
        ch = '\r';
        break;
    case VK_BACK:
        ch = '\b';
        break;
    case VK_TAB:
        ch = '\t';
        break;
    case VK_ESCAPE:
        ch = 0x1B;
        break;
    default:
        if (ctrl && vk >= 'A' && vk <= 'Z') {
            ch = vk - 'A' + 1;
        } else if (message->message == WM_SYSKEYDOWN &&
                   ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
            // Displays report no text for letters typed with Alt, yet menu access keys need them.
            bool shift = GetKeyState(VK_SHIFT) < 0;
            ch = vk >= 'A' && !shift ? vk - 'A' + 'a' : vk;
        }
        break;
    }
    if (ch == 0) {
        return FALSE;
    }
    UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    PostInputMessage(message->hwnd, charMessage, static_cast<WPARAM>(ch), message->lParam, message->pt);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message)
{
    if (message == nullptr) {
        return 0;
    }
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (message->hwnd == nullptr) {
        return 0;
    }
    LRESULT result = SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
    if (message->message == WM_PAINT) {
        // A window procedure that ignores WM_PAINT would be asked again and again; as on
        // Windows, its update region is validated once it has been given its chance.
        if (Window* w = GetWindow(message->hwnd)) {
            w->update.Clear();
            w->erase = false;
        }
    }
    return result;
}

void WINAPI PostQuitMessage(int exitCode)
{
    Q().quit = true;
    Q().quitCode = exitCode;
}

DWORD WINAPI GetMessageTime(void)
{
    return Q().lastTime;
}

DWORD WINAPI GetMessagePos(void)
{
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(Q().lastPos.x), static_cast<WORD>(Q().lastPos.y)));
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    if (window != nullptr && GetWindow(window) == nullptr) {
        return 0;
    }
    elapse = elapse < 10 ? 10 : elapse;
    if (window == nullptr) {
        id = Q().nextTimerId++;
    }
    for (Timer& t : Q().timers) {
        if (t.window == window && t.id == id) {
            t.interval = elapse;
            t.due = Now() + elapse;
            t.procedure = procedure;
            return window != nullptr ? 1 : id;
        }
    }
    Q().timers.push_back(Timer{window, id, elapse, Now() + elapse, procedure});
    return window != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id)
{
    size_t before = Q().timers.size();
    std::erase_if(Q().timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return Q().timers.size() != before;
}
