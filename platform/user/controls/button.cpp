// The "BUTTON" control: push buttons (with the default button's look) and group boxes. A
// push button shows a pressed look while the pointer or Space holds it and the focus
// rectangle while it has the focus; a release over it reports BN_CLICKED to the parent.
#include <windows.h>

#include <string>

#include "control_common_internal.h"
#include "controls_internal.h"
#include "dialog_internal.h"

namespace user {

namespace {

// Paints the two kinds of button and turns mouse and keyboard input into clicks. Every message
// enters through ButtonProc, whose first switch serves both kinds and whose second is reached by
// push buttons alone, since a group box leaves for DefWindowProcA in between. The handlers share
// one ButtonState per window: they change it, invalidate the window and leave the drawing to
// WM_PAINT. A click by mouse, by Space or by BM_CLICK ends in the same notification to the parent,
// and WM_NCDESTROY drops the state.
struct ButtonState {
    HFONT font = nullptr;
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the left button went down on it and is still held
    bool spaceHeld = false;
};

ButtonState& StateOf(HWND b)
{
    return StatesOf<ButtonState>().Make(b);
}

// Reads the type from the window style each time, so a change by BM_SETSTYLE shows at the next
// paint or dialog query with no copy to keep in step.
DWORD Kind(HWND b)
{
    return static_cast<DWORD>(GetWindowLongA(b, GWL_STYLE)) & BS_TYPEMASK;
}

// A dotted rectangle, every other pixel, as the focus is shown.
void FocusRect(HDC dc, const RECT& r)
{
    // RECT's right and bottom lie just outside the rectangle, so the last column and row drawn are
    // right - 1 and bottom - 1.
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, RGB(0, 0, 0));
        SetPixel(dc, x, r.bottom - 1, RGB(0, 0, 0));
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left, y, RGB(0, 0, 0));
        SetPixel(dc, r.right - 1, y, RGB(0, 0, 0));
    }
}

void PaintPushButton(HWND b, HDC dc, const ButtonState& s)
{
    RECT r;
    GetClientRect(b, &r);
    bool isDefault = Kind(b) == BS_DEFPUSHBUTTON;
    bool enabled = IsWindowEnabled(b) != FALSE;
    // The order of the tests sets the priority: disabled beats pressed, and pressed beats default.
    // The face below tests pressed first instead.
    COLORREF border = !enabled    ? RGB(191, 191, 191)
                      : s.pressed ? RGB(0, 84, 153)
                      : isDefault ? RGB(0, 120, 215)
                                  : RGB(173, 173, 173);
    COLORREF face = s.pressed ? RGB(204, 228, 247) : enabled ? RGB(225, 225, 225) : RGB(204, 204, 204);
    FillSolid(dc, r, face);
    FrameSolid(dc, r, border);
    // A second frame one pixel further in makes the default button's border two pixels thick.
    if (isDefault && enabled) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FrameSolid(dc, inner, border);
    }
    HGDIOBJ old = SelectControlFont(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? RGB(0, 0, 0) : RGB(131, 131, 131));
    RECT text = r;
    if (s.pressed) {
        OffsetRect(&text, 1, 1);
    }
    std::string label = ControlText(b);
    DrawTextA(dc, label.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    if (GetFocus() == b) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        FocusRect(dc, f);
    }
}

// Draws from back to front: the parent's background, the frame, then the caption over a gap cut
// into the frame's top line. The font has to be selected before the measuring, as both the line's
// height and the gap's width come from it.
void PaintGroupBox(HWND b, HDC dc, const ButtonState& s)
{
    RECT r;
    GetClientRect(b, &r);
    HGDIOBJ old = SelectControlFont(dc, s.font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    std::string label = ControlText(b);
    RECT measure = {0, 0, 0, 0};
    DrawTextA(dc, label.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    // The top line runs through the middle of the caption: with a text height of 13 it lies 6
    // pixels down.
    int lineY = r.top + tm.tmHeight / 2;
    HBRUSH back = ParentBackground(b, dc, WM_CTLCOLORBTN);
    FillRect(dc, &r, back);
    FrameSolid(dc, RECT{r.left, lineY, r.right, r.bottom}, RGB(220, 220, 220));
    if (!label.empty()) {
        // The gap leaves 2 pixels on each side of the text: a caption 40 wide clears 8 to 52 and
        // is drawn from 10 to 50.
        RECT text = {r.left + 8, r.top, r.left + 8 + measure.right + 4, r.top + tm.tmHeight};
        FillRect(dc, &text, back);
        text.left += 2;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(b) ? RGB(0, 0, 0) : RGB(131, 131, 131));
        DrawTextA(dc, label.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

// Repaints only on a real change, so the stream of mouse moves during a drag costs nothing until
// the pointer crosses the button's edge.
void SetPressed(HWND b, bool pressed)
{
    ButtonState& s = StateOf(b);
    if (s.pressed != pressed) {
        s.pressed = pressed;
        InvalidateRect(b, nullptr, FALSE);
    }
}

bool Inside(HWND b, LPARAM lParam)
{
    RECT r;
    GetClientRect(b, &r);
    // With the mouse captured the pointer may be left of or above the button; these macros keep
    // the sign, where LOWORD would turn -1 into 65535.
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, p) != FALSE;
}

void Clicked(HWND b)
{
    NotifyParent(b, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND b, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool group = Kind(b) == BS_GROUPBOX;
    switch (message) {
    case WM_NCDESTROY:
        StatesOf<ButtonState>().Drop(b);
        return DefWindowProcA(b, message, wParam, lParam);
    case WM_SETFONT:
        StateOf(b).font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) {
            InvalidateRect(b, nullptr, FALSE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(StateOf(b).font);
    case WM_GETDLGCODE:
        if (group) {
            return DLGC_STATIC;
        }
        return DLGC_BUTTON | (Kind(b) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_ERASEBKGND:
        // Claims the erase as done: both paint routines fill the whole client area, so erasing
        // first would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(b, &ps);
        if (group) {
            PaintGroupBox(b, dc, StateOf(b));
        } else {
            PaintPushButton(b, dc, StateOf(b));
        }
        EndPaint(b, &ps);
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE:
        return RedrawOnChange(b, message, wParam, lParam);
    case BM_SETSTYLE: {
        DWORD style = static_cast<DWORD>(GetWindowLongA(b, GWL_STYLE));
        // Only the type bits are replaced; the rest of the style, such as visibility and tab stop,
        // stays as it was.
        SetWindowLongPtrA(b, GWL_STYLE, (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK));
        if (LOWORD(lParam)) {
            InvalidateRect(b, nullptr, FALSE);
        }
        return 0;
    }
    case BM_GETSTATE:
        return (StateOf(b).pressed ? BST_PUSHED : 0) | (GetFocus() == b ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPressed(b, wParam != 0);
        return 0;
    case BM_CLICK:
        if (!group && IsWindowEnabled(b)) {
            Clicked(b);
        }
        return 0;
    default:
        break;
    }
    if (group) {
        return DefWindowProcA(b, message, wParam, lParam);
    }
    switch (message) {
    case WM_SETFOCUS:
        NoteDialogFocus(b);
        InvalidateRect(b, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& s = StateOf(b);
        // Forgetting the held Space keeps a later key-up from clicking. A mouse press in progress
        // keeps its pressed look, as the capture still decides how it ends.
        s.spaceHeld = false;
        if (!s.tracking) {
            SetPressed(b, false);
        }
        InvalidateRect(b, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as this message, so treating it as a press lets
    // quick clicking report each click.
    case WM_LBUTTONDBLCLK:
        StateOf(b).tracking = true;
        SetCapture(b);
        if (GetFocus() != b) {
            SetFocus(b);
        }
        SetPressed(b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (StateOf(b).tracking) {
            SetPressed(b, Inside(b, lParam));
        }
        return 0;
    case WM_LBUTTONUP: {
        ButtonState& s = StateOf(b);
        if (!s.tracking) {
            return 0;
        }
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then finds
        // nothing to cancel. The parent is told last, since it may destroy the button in response.
        s.tracking = false;
        bool inside = Inside(b, lParam);
        SetPressed(b, false);
        ReleaseCapture();
        if (inside) {
            Clicked(b);
        }
        return 0;
    }
    // Capture taken away in the middle of a press cancels it: the button comes up and no click is
    // reported.
    case WM_CAPTURECHANGED: {
        ButtonState& s = StateOf(b);
        if (s.tracking) {
            s.tracking = false;
            SetPressed(b, false);
        }
        return 0;
    }
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so auto-repeat does not start the press
        // again.
        if (wParam == VK_SPACE && !(lParam & (1L << 30))) {
            StateOf(b).spaceHeld = true;
            SetPressed(b, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        // Needs a Space press that began here; one that went down in another window and is
        // released here does not click.
        if (wParam == VK_SPACE && StateOf(b).spaceHeld) {
            StateOf(b).spaceHeld = false;
            SetPressed(b, false);
            Clicked(b);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(b, message, wParam, lParam);
}

}  // namespace user
