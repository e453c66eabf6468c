// Input: backend events become pointer and key messages for the right window; focus,
// activation, capture, the key state that follows the messages read, and double-clicks.
#include <windows.h>

#include <cstdlib>

#include "drop_internal.h"
#include "input_internal.h"
#include "message_internal.h"
#include "remote_internal.h"
#include "text_input_internal.h"
#include "window_internal.h"

namespace user {

namespace {

struct InputState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};       // as the messages read so far left them: bit 7 down, bit 0 toggled
    BYTE asyncKeys[256] = {};  // as the backend reported them
    POINT pointer = {0, 0};    // screen
    backend::SurfaceId pointerSurface = 0;
    // The last press, for double-clicks.
    HWND lastPressWindow = nullptr;
    int lastPressButton = 0;
    DWORD lastPressTime = 0;
    POINT lastPressPoint = {0, 0};
    bool lastWasDouble = false;
    int lastKeyDown = 0;
    // The window that asked for WM_MOUSELEAVE through TrackMouseEvent and has not had it yet.
    HWND leaveTracking = nullptr;
};

InputState& S()
{
    static InputState state;
    return state;
}

Window* TopLevelForSurface(backend::SurfaceId id)
{
    Window* found = nullptr;
    Windows().ForEach([&](uintptr_t, Window* w) {
        if (found == nullptr && w->surface == id && id != 0) {
            found = w;
        }
    });
    return found;
}

// The deepest shown child of `w` that contains a point given in w's window coordinates.
HWND DeepestChildAt(Window* w, POINT windowPoint)
{
    RECT c = ClientInWindow(w);
    if (windowPoint.x < c.left || windowPoint.y < c.top || windowPoint.x >= c.right ||
        windowPoint.y >= c.bottom) {
        return w->handle;
    }
    POINT clientPoint = {windowPoint.x - c.left, windowPoint.y - c.top};
    for (HWND child : w->children) {
        Window* ch = GetWindow(child);
        if ((ch->style & WS_VISIBLE) && PtInRect(&ch->rect, clientPoint)) {
            return DeepestChildAt(ch, POINT{clientPoint.x - ch->rect.left, clientPoint.y - ch->rect.top});
        }
    }
    return w->handle;
}

WPARAM MouseKeys()
{
    WPARAM k = 0;
    const BYTE* a = S().asyncKeys;
    if (a[VK_LBUTTON] & 0x80) {
        k |= MK_LBUTTON;
    }
    if (a[VK_RBUTTON] & 0x80) {
        k |= MK_RBUTTON;
    }
    if (a[VK_MBUTTON] & 0x80) {
        k |= MK_MBUTTON;
    }
    if (a[VK_SHIFT] & 0x80) {
        k |= MK_SHIFT;
    }
    if (a[VK_CONTROL] & 0x80) {
        k |= MK_CONTROL;
    }
    return k;
}

int ButtonKey(int button)
{
    return button == backend::BUTTON_LEFT    ? VK_LBUTTON
           : button == backend::BUTTON_RIGHT ? VK_RBUTTON
                                             : VK_MBUTTON;
}

UINT ButtonMessage(int button, bool down, bool dbl)
{
    UINT base = button == backend::BUTTON_LEFT    ? WM_LBUTTONDOWN
                : button == backend::BUTTON_RIGHT ? WM_RBUTTONDOWN
                                                  : WM_MBUTTONDOWN;
    return down ? (dbl ? base + 2 : base) : base + 1;
}

LPARAM PackPoint(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// Decides whether a press is the second of a double-click: same window and button, within
// the double-click time and inside the double-click box around the first press.
bool IsDoubleClick(HWND target, int button, POINT screen, DWORD now)
{
    InputState& s = S();
    bool dbl = !s.lastWasDouble && s.lastPressWindow == target && s.lastPressButton == button &&
               now - s.lastPressTime <= GetDoubleClickTime() &&
               std::abs(screen.x - s.lastPressPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(screen.y - s.lastPressPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    s.lastPressWindow = target;
    s.lastPressButton = button;
    s.lastPressTime = now;
    s.lastPressPoint = screen;
    s.lastWasDouble = dbl;
    return dbl;
}

void SetAsyncKey(int vk, bool down)
{
    BYTE& k = S().asyncKeys[vk & 0xFF];
    k = static_cast<BYTE>(down ? 0x80 : 0);
}

// A key event becomes WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP while Alt is held or for F10.
void RouteKey(const backend::Event& e, bool down)
{
    InputState& s = S();
    int vk = e.vk & 0xFF;
    bool wasDown = (s.asyncKeys[vk] & 0x80) != 0;
    SetAsyncKey(vk, down);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
        SetAsyncKey(VK_SHIFT, down);
    }
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) {
        SetAsyncKey(VK_CONTROL, down);
    }
    if (vk == VK_LMENU || vk == VK_RMENU) {
        SetAsyncKey(VK_MENU, down);
    }
    bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0 || vk == VK_MENU;
    bool ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    bool sys = (alt && !ctrl) || vk == VK_F10;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = 1;
    if (alt && !ctrl) {
        l |= 1L << 29;
    }
    if (down ? wasDown || e.repeat : true) {
        l |= 1L << 30;
    }
    if (!down) {
        l |= 1L << 31;
    }
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr) {
        return;
    }
    PostInputMessage(target, message, static_cast<WPARAM>(vk), l, s.pointer);
}

void RouteText(const std::string& text)
{
    // Committed text takes the place of the composition it came from.
    EndComposition();
    InputState& s = S();
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr) {
        return;
    }
    // Keys typed with Alt (and without Ctrl, which with Alt makes the characters of AltGr)
    // become system characters through TranslateMessage, for menu access keys; text that a
    // display reports for them as well would come twice.
    if ((s.asyncKeys[VK_MENU] & 0x80) && !(s.asyncKeys[VK_CONTROL] & 0x80)) {
        return;
    }
    // The ANSI code page is UTF-8, so each byte of the text is one WM_CHAR, the way a
    // multi-byte character reaches an ANSI window.
    for (unsigned char c : text) {
        PostInputMessage(target, WM_CHAR, c, 1, s.pointer);
    }
}

// A window takes no pointer input while it or any of its ancestors is disabled.
bool AcceptsInput(const Window* w)
{
    for (; w != nullptr; w = GetWindow(w->parent)) {
        if (w->style & WS_DISABLED) {
            return false;
        }
    }
    return true;
}

// The shown, enabled window owned by a disabled top-level window (a modal dialog over it),
// which takes the activation the disabled window cannot.
HWND EnabledOwnedWindow(HWND top)
{
    HWND found = nullptr;
    Windows().ForEach([&](uintptr_t, Window* w) {
        if (w->owner == top && IsShown(w) && !w->destroying) {
            found = w->handle;
        }
    });
    if (found != nullptr && (GetWindow(found)->style & WS_DISABLED)) {
        return EnabledOwnedWindow(found);
    }
    return found;
}

bool IsPopup(const Window* w)
{
    return IsTopLevel(w) && (w->style & WS_POPUP) && !(w->style & WS_CAPTION);
}

bool HasShownPopup(HWND top)
{
    bool found = false;
    Windows().ForEach(
        [&](uintptr_t, Window* w) { found = found || (w->owner == top && IsShown(w) && IsPopup(w)); });
    return found;
}

// Whether a screen point lies in the window's client area.
bool InClientArea(const Window* w, POINT screen)
{
    POINT origin = ClientScreenOrigin(w);
    RECT client = ClientInWindow(w);
    RECT onScreen = {origin.x, origin.y, origin.x + client.right - client.left,
                     origin.y + client.bottom - client.top};
    return PtInRect(&onScreen, screen) != FALSE;
}

// Tells the tracking window, once, that the pointer has left it.
void EndLeaveTracking()
{
    InputState& s = S();
    HWND window = s.leaveTracking;
    s.leaveTracking = nullptr;
    if (window != nullptr && GetWindow(window) != nullptr) {
        PostMessageA(window, WM_MOUSELEAVE, 0, 0);
    }
}

// A pointer message about to go to `target` ends leave tracking when the pointer is no longer
// over the tracking window's client area. A window holding the capture still gets the moves
// outside itself, so for it the pointer's position decides.
void CheckLeaveTracking(HWND target, int hit, POINT screen)
{
    InputState& s = S();
    if (s.leaveTracking == nullptr) {
        return;
    }
    Window* tracked = GetWindow(s.leaveTracking);
    bool over = tracked != nullptr && target == s.leaveTracking &&
                (s.capture != nullptr || hit == HTCLIENT) && InClientArea(tracked, screen);
    if (!over) {
        EndLeaveTracking();
    }
}

// The display gave a surface the keyboard: its window becomes active, or the dialog that
// disables it. A popup (a drop-down list, a menu) that a display focuses anyway takes no
// activation.
void SurfaceFocused(Window* top)
{
    if (top == nullptr || IsPopup(top)) {
        return;
    }
    HWND target = top->handle;
    if (top->style & WS_DISABLED) {
        target = EnabledOwnedWindow(target);
    }
    if (target != nullptr) {
        ActivateWindow(target);
    }
}

void SurfaceResized(Window* w, int width, int height)
{
    HWND handle = w->handle;
    SetWindowPos(handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HWND WindowAtScreenPoint(POINT screen, int* hitTest)
{
    InputState& s = S();
    Window* top = TopLevelForSurface(s.pointerSurface);
    if (top == nullptr || !IsShown(top)) {
        top = nullptr;
        Windows().ForEach([&](uintptr_t, Window* w) {
            if (IsTopLevel(w) && IsShown(w) && PtInRect(&w->rect, screen)) {
                top = w;
            }
        });
    }
    if (top == nullptr) {
        return nullptr;
    }
    POINT inWindow = {screen.x - top->rect.left, screen.y - top->rect.top};
    HWND target = DeepestChildAt(top, inWindow);
    int hit = static_cast<int>(SendMessageA(target, WM_NCHITTEST, 0, PackPoint(screen)));
    if (hitTest != nullptr) {
        *hitTest = hit;
    }
    return target;
}

// The window that gets a pointer message is the capture holder, else the window under the
// pointer, after that window has had its WM_SETCURSOR.
bool RoutePendingPointer(const PendingPointer& p, MSG* out)
{
    InputState& s = S();
    int hit = HTCLIENT;
    HWND target = s.capture;
    if (target == nullptr) {
        target = WindowAtScreenPoint(p.screen, &hit);
        if (target == nullptr) {
            return false;
        }
        Window* tw = GetWindow(target);
        if (tw != nullptr && !AcceptsInput(tw)) {
            // A press on a window disabled by a modal dialog brings the dialog forward.
            if (p.clientMessage == 0 && p.down) {
                if (HWND owned = EnabledOwnedWindow(TopLevelOf(target))) {
                    SetForegroundWindow(owned);
                }
            }
            return false;
        }
        UINT mouseMessage = p.clientMessage != 0 ? p.clientMessage : ButtonMessage(p.button, p.down, false);
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, mouseMessage));
        if (GetWindow(target) == nullptr) {
            return false;
        }
    }
    Window* w = GetWindow(target);
    if (w == nullptr) {
        return false;
    }
    if (p.clientMessage == 0 && p.down) {
        // A click in a window activates its top-level window.
        ActivateWindow(TopLevelOf(target));
    }
    CheckLeaveTracking(target, hit, p.screen);
    POINT origin = ClientScreenOrigin(w);
    POINT client = {p.screen.x - origin.x, p.screen.y - origin.y};
    UINT message = p.clientMessage;
    if (message == 0) {
        bool dbl = p.down && IsDoubleClick(target, p.button, p.screen, p.time) &&
                   (w->windowClass->style & CS_DBLCLKS);
        message = ButtonMessage(p.button, p.down, dbl);
    }
    if (hit != HTCLIENT && s.capture == nullptr) {
        // Outside the client area the non-client messages carry the hit code and screen
        // coordinates; the default handling runs the scroll bars and the menu bar.
        UINT nc = message == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        *out = MSG{target, nc, static_cast<WPARAM>(hit), PackPoint(p.screen), p.time, p.screen};
        return true;
    }
    *out = MSG{target, message, p.keys, PackPoint(client), p.time, p.screen};
    return true;
}

void HandleBackendEvent(const backend::Event& e)
{
    InputState& s = S();
    Window* top = TopLevelForSurface(e.surface);
    switch (e.type) {
    case backend::Event::PointerMove:
    case backend::Event::ButtonDown:
    case backend::Event::ButtonUp:
    case backend::Event::Wheel:
        if (top != nullptr) {
            s.pointer = POINT{top->rect.left + e.x, top->rect.top + e.y};
            s.pointerSurface = e.surface;
        }
        if (e.type == backend::Event::PointerMove) {
            PostPendingPointer(PendingPointer{WM_MOUSEMOVE, 0, false, s.pointer, MouseKeys(), Now()});
        } else if (e.type == backend::Event::Wheel) {
            HWND target = s.focus != nullptr ? s.focus : s.active;
            if (target != nullptr) {
                PostInputMessage(target, WM_MOUSEWHEEL,
                                 MAKEWPARAM(MouseKeys(), static_cast<WORD>(static_cast<SHORT>(e.wheel))),
                                 PackPoint(s.pointer), s.pointer);
            }
        } else {
            bool down = e.type == backend::Event::ButtonDown;
            SetAsyncKey(ButtonKey(e.button), down);
            PostPendingPointer(PendingPointer{0, e.button, down, s.pointer, MouseKeys(), Now()});
        }
        break;
    case backend::Event::PointerLeave:
        if (s.leaveTracking != nullptr && top != nullptr && TopLevelOf(s.leaveTracking) == top->handle) {
            EndLeaveTracking();
        }
        break;
    case backend::Event::KeyDown:
    case backend::Event::KeyUp:
    case backend::Event::Text:
    case backend::Event::Composition:
        // Keys on a surface while no window is active: the display gave the surface the
        // keyboard without saying so, as X does for the window under the pointer. A popup
        // takes no activation; its keys go to the window that stayed active, whose menu
        // reads them.
        if (s.active == nullptr && top != nullptr && IsShown(top)) {
            SurfaceFocused(top);
        }
        if (e.type == backend::Event::Text) {
            RouteText(e.text);
        } else if (e.type == backend::Event::Composition) {
            RouteComposition(s.focus != nullptr ? s.focus : s.active, e.text, e.x);
        } else {
            RouteKey(e, e.type == backend::Event::KeyDown);
        }
        break;
    case backend::Event::FocusIn:
        SurfaceFocused(top);
        break;
    case backend::Event::FocusOut:
        // While one of the window's own popups is up, the display's focus went to the popup
        // and the window stays active.
        if (top != nullptr && s.active == top->handle && !HasShownPopup(top->handle)) {
            HWND old = s.active;
            s.active = nullptr;
            SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
            SetFocus(nullptr);
        }
        break;
    case backend::Event::Resize:
        if (top != nullptr) {
            // A window whose size changes is painted again whole (SetWindowPos invalidates
            // all of it), so its frame is made anew in the surface's new memory. With redraw
            // off nothing would paint it, and the old pixels are kept: SetWindowPos copies
            // them from the old memory, still readable until the new one is asked for, and a
            // frame that kept its size leaves that memory, which may no longer be shown.
            if (top->redraw && (Width(top) != e.width || Height(top) != e.height)) {
                RemakeFrame(top, e.width, e.height);
                SurfaceResized(top, e.width, e.height);
            } else {
                SurfaceResized(top, e.width, e.height);
                if ((top = TopLevelForSurface(e.surface)) != nullptr) {
                    LeaveSurfaceMemory(top->frame);
                }
            }
        }
        break;
    case backend::Event::Minimized:
    case backend::Event::Restored:
        if (top != nullptr) {
            SetMinimized(top->handle, e.type == backend::Event::Minimized);
        }
        break;
    case backend::Event::Moved:
        if (top != nullptr) {
            HWND handle = top->handle;
            int width = Width(top), height = Height(top);
            top->rect = RECT{e.x, e.y, e.x + width, e.y + height};
            SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(e.x, e.y));
        }
        break;
    case backend::Event::CloseRequest:
        // A window disabled by a modal dialog ignores its close box, as it ignores a click.
        if (top != nullptr && !(top->style & WS_DISABLED)) {
            PostMessageA(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    case backend::Event::Quit:
        // Asked from outside, the program ends as a closed main window ends it, asking nothing.
        PostQuitMessage(0);
        break;
    case backend::Event::Expose:
        if (top != nullptr) {
            top->frame.dirty.Union(RECT{0, 0, top->frame.width, top->frame.height});
        }
        break;
    case backend::Event::DropFiles:
        // The drop goes to the window under the pointer, or the nearest of its parents, that
        // accepts files; without one it is ignored.
        if (top != nullptr) {
            Window* w = GetWindow(DeepestChildAt(top, POINT{e.x, e.y}));
            while (w != nullptr && !(w->exStyle & WS_EX_ACCEPTFILES)) {
                w = GetWindow(w->parent);
            }
            // A window disabled by a modal dialog takes no drop, as it takes no click.
            if (w != nullptr && AcceptsInput(w)) {
                if (WPARAM drop = MakeDrop(e.files)) {
                    PostMessageA(w->handle, WM_DROPFILES, drop, 0);
                }
            }
        }
        break;
    case backend::Event::Wakeup:
    case backend::Event::None:
        break;
    }
}

void NoteMessageRead(const MSG& m)
{
    BYTE* keys = S().keys;
    auto set = [keys](int vk, bool down) {
        BYTE& k = keys[vk & 0xFF];
        if (down && !(k & 0x80)) {
            k ^= 1;  // the toggle flips on each new press
        }
        k = static_cast<BYTE>((k & 1) | (down ? 0x80 : 0));
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        int vk = static_cast<int>(m.wParam);
        if (down) {
            S().lastKeyDown = vk;
        }
        set(vk, down);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
            set(VK_SHIFT, down);
        }
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) {
            set(VK_CONTROL, down);
        }
        if (vk == VK_LMENU || vk == VK_RMENU) {
            set(VK_MENU, down);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        S().lastKeyDown = 0;
        set(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        set(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
        S().lastKeyDown = 0;
        set(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        set(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        set(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        set(VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

int LastKeyDownRead()
{
    return S().lastKeyDown;
}

void ForgetLastKeyDown()
{
    S().lastKeyDown = 0;
}

void ActivateWindow(HWND topLevel)
{
    InputState& s = S();
    Window* w = GetWindow(topLevel);
    // A window disabled by a modal dialog passes the activation on to the dialog.
    if (w != nullptr && (w->style & WS_DISABLED)) {
        if (HWND owned = EnabledOwnedWindow(topLevel)) {
            topLevel = owned;
            w = GetWindow(owned);
        }
    }
    if (w == nullptr || s.active == topLevel) {
        return;
    }
    HWND old = s.active;
    s.active = topLevel;
    if (old != nullptr && GetWindow(old) != nullptr) {
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
    }
    if (GetWindow(topLevel) != nullptr) {
        SendMessageA(topLevel, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
}

void WindowHidden(HWND window)
{
    InputState& s = S();
    if (s.focus == window || IsChild(window, s.focus)) {
        SetFocus(nullptr);
    }
    if (s.capture == window || IsChild(window, s.capture)) {
        ReleaseCapture();
    }
    if (s.active == window) {
        s.active = nullptr;
    }
}

void WindowDisabled(HWND window)
{
    WindowHidden(window);
}

void ForgetWindowInInput(HWND window)
{
    InputState& s = S();
    if (s.capture == window) {
        ReleaseCapture();
    }
    if (s.focus == window) {
        // The focus goes nowhere: no WM_SETFOCUS to a window that is being torn down.
        HWND old = s.focus;
        s.focus = nullptr;
        if (GetWindow(old) != nullptr && !GetWindow(old)->destroying) {
            SendMessageA(old, WM_KILLFOCUS, 0, 0);
        }
    }
    if (s.active == window) {
        s.active = nullptr;
    }
    if (s.lastPressWindow == window) {
        s.lastPressWindow = nullptr;
    }
    if (s.leaveTracking == window) {
        s.leaveTracking = nullptr;
    }
}

}  // namespace user

using namespace user;

HWND WINAPI SetFocus(HWND window)
{
    InputState& s = S();
    if (window != nullptr && GetWindow(window) == nullptr) {
        return nullptr;
    }
    HWND old = s.focus;
    if (old == window) {
        return old;
    }
    s.focus = window;
    if (old != nullptr && GetWindow(old) != nullptr) {
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr && GetWindow(window) != nullptr && s.focus == window) {
        HWND top = TopLevelOf(window);
        if (s.active != top) {
            ActivateWindow(top);
        }
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND WINAPI GetFocus(void)
{
    return S().focus;
}

HWND WINAPI SetCapture(HWND window)
{
    InputState& s = S();
    if (GetWindow(window) == nullptr) {
        return nullptr;
    }
    HWND old = s.capture;
    s.capture = window;
    if (old != nullptr && old != window && GetWindow(old) != nullptr) {
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    return old;
}

BOOL WINAPI ReleaseCapture(void)
{
    InputState& s = S();
    HWND old = s.capture;
    s.capture = nullptr;
    if (old != nullptr && GetWindow(old) != nullptr) {
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND WINAPI GetCapture(void)
{
    return S().capture;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    InputState& s = S();
    if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT) ||
        (track->dwFlags & ~(TME_LEAVE | TME_CANCEL)) != 0 || !(track->dwFlags & TME_LEAVE)) {
        return FALSE;
    }
    Window* w = GetWindow(track->hwndTrack);
    if (w == nullptr) {
        return FALSE;
    }
    if (track->dwFlags & TME_CANCEL) {
        if (s.leaveTracking == track->hwndTrack) {
            s.leaveTracking = nullptr;
        }
        return TRUE;
    }
    if (s.leaveTracking != nullptr && s.leaveTracking != track->hwndTrack) {
        EndLeaveTracking();
    }
    s.leaveTracking = track->hwndTrack;
    // A pointer that is not over the window at all has left it already.
    int hit = HTNOWHERE;
    HWND under = s.capture == track->hwndTrack ? s.capture : WindowAtScreenPoint(s.pointer, &hit);
    if (s.capture == track->hwndTrack) {
        hit = HTCLIENT;
    }
    CheckLeaveTracking(under, hit, s.pointer);
    return TRUE;
}

SHORT WINAPI GetKeyState(int virtualKey)
{
    BYTE k = S().keys[virtualKey & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    return static_cast<SHORT>((S().asyncKeys[virtualKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

UINT WINAPI GetDoubleClickTime(void)
{
    return 500;
}

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (point == nullptr) {
        return FALSE;
    }
    *point = S().pointer;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y)
{
    // Moving the user's pointer is left to the user; the layer only records the position.
    S().pointer = POINT{x, y};
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    if (IsRemoteWindow(window)) {
        return RaiseRemote(window);
    }
    HWND top = TopLevelOf(window);
    Window* w = GetWindow(top);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->surface != 0 && backend::Current() != nullptr) {
        backend::Current()->Raise(w->surface);
    }
    ActivateWindow(top);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void)
{
    return S().active;
}
HWND WINAPI GetActiveWindow(void)
{
    return S().active;
}

HWND WINAPI SetActiveWindow(HWND window)
{
    HWND old = S().active;
    HWND top = TopLevelOf(window);
    if (top != nullptr) {
        ActivateWindow(top);
    }
    return old;
}
