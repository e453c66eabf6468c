// DefWindowProcA: the default handling that the program relies on.
#include <windows.h>

#include "input_internal.h"
#include "menu_internal.h"
#include "nc_paint_internal.h"
#include "window_internal.h"

namespace user {
// Answers the messages that a window procedure passes on, mostly by turning one message into the
// next. Alt+F4 becomes WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow; a right click or the menu
// key becomes WM_CONTEXTMENU. Context menu and wheel messages climb from parent to parent until a
// window procedure keeps them. The menu bar code sees each message for a live window first and may
// use it up.
LRESULT DefaultText(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace user

using namespace user;

namespace {

// Tests the point in window coordinates, after taking the window's corner off the screen position.
// The client area comes first, then the menu bar and the scroll bars; what is left inside the
// window counts as border.
LRESULT HitTest(HWND handle, LPARAM lParam)
{
    Window* w = GetWindow(handle);
    POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT rect;
    GetWindowRect(handle, &rect);
    if (!PtInRect(&rect, screen)) {
        return HTNOWHERE;
    }
    POINT p = {screen.x - rect.left, screen.y - rect.top};
    RECT client = ClientInWindow(w);
    if (PtInRect(&client, p)) {
        return HTCLIENT;
    }
    if (IsTopLevel(w) && w->menu != nullptr && p.y < w->menuBarHeight) {
        return HTMENU;
    }
    RECT bar = ScrollBarRect(w, SB_VERT);
    if (PtInRect(&bar, p)) {
        return HTVSCROLL;
    }
    bar = ScrollBarRect(w, SB_HORZ);
    if (PtInRect(&bar, p)) {
        return HTHSCROLL;
    }
    return HTBORDER;
}

// The button-face brush and the other system colours may stand in for a brush as
// (HBRUSH)(COLOR_x + 1).
HBRUSH ClassBrush(const Window* w)
{
    HBRUSH b = w->windowClass->background;
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    // COLOR_BTNFACE is 15, so a class gives 16 and gets the brush for 15. Larger values are real
    // brush handles, and null stays null, which makes WM_ERASEBKGND answer 0.
    if (v != 0 && v <= COLOR_MENUBAR + 1) {
        return GetSysColorBrush(static_cast<int>(v - 1));
    }
    return b;
}

void SendContextMenu(HWND handle, HWND source, LPARAM screenPoint)
{
    SendMessageA(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(source), screenPoint);
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return 0;
    }
    if (DefaultMenuBarMessage(handle, message, wParam, lParam)) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return DefaultText(handle, message, wParam, lParam);
    case WM_NCPAINT:
        DrawNonClient(handle);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty paint marks the window as up to date; without it WM_PAINT would keep coming
        // back.
        BeginPaint(handle, &ps);
        EndPaint(handle, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = ClassBrush(w);
        if (brush == nullptr) {
            return 0;
        }
        RECT client;
        GetClientRect(handle, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    case WM_NCHITTEST:
        return HitTest(handle, lParam);
    case WM_SETCURSOR: {
        // The parent decides first, as on Windows, so a container can set the cursor for
        // all of its children.
        HWND parent = w->parent;
        if (parent != nullptr && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) {
            return TRUE;
        }
        // The parent's handler may have destroyed this window, so the pointer is looked up again
        // before use.
        if ((w = GetWindow(handle)) == nullptr) {
            return FALSE;
        }
        // Hit codes can be negative: HTERROR is -2 but arrives as 65534 in the low word, and the
        // cast restores the sign.
        SHORT hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            if (w->windowClass->cursor != nullptr) {
                SetCursor(w->windowClass->cursor);
                return TRUE;
            }
            return FALSE;
        }
        // On a child's border or scroll bar the cursor is left to others; a top-level window gets
        // the arrow there.
        if (hit != HTERROR && hit != HTNOWHERE && !IsTopLevel(w)) {
            return FALSE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            RECT rect;
            GetWindowRect(handle, &rect);
            POINT p = {GET_X_LPARAM(lParam) - rect.left, GET_Y_LPARAM(lParam) - rect.top};
            TrackScrollBar(handle, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, p);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(handle, &p);
        // Each coordinate is packed into 16 bits and read back as signed, so a point at x -5 on a
        // monitor to the left survives.
        SendContextMenu(handle, handle, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendContextMenu(handle, handle, lParam);
        return 0;
    case WM_CONTEXTMENU:
        if (w->parent != nullptr) {
            // wParam goes up unchanged, so the window that handles the message still learns where
            // the click took place.
            SendMessageA(w->parent, WM_CONTEXTMENU, wParam, lParam);
        }
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu key asks for the context menu at no particular point once released.
        if (wParam == VK_APPS) {
            SendContextMenu(handle, handle, -1);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held.
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            SendMessageA(TopLevelOf(handle), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        // Shift+F10 asks for the context menu at the press, so the order in which the two
        // keys are let go does not matter; the press is used up, and F10's release selects no
        // menu bar.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0 && !(lParam & (1L << 30))) {
            ForgetLastKeyDown();
            SendContextMenu(handle, handle, -1);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the four lowest bits of the command, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(TopLevelOf(handle), WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (w->parent != nullptr) {
            return SendMessageA(w->parent, message, wParam, lParam);
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && IsTopLevel(w)) {
            HWND focus = GetFocus();
            // A focus already inside this window is kept, so activation does not take it from a
            // child control.
            if (focus == nullptr || TopLevelOf(focus) != handle) {
                SetFocus(handle);
            }
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
    default:
        return 0;
    }
}
