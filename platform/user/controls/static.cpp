// The "STATIC" control: text labels, left-aligned, centred or right-aligned, over the
// background the parent chooses through WM_CTLCOLORSTATIC. Line breaks in the text start new
// lines; an '&' marks the access key unless SS_NOPREFIX is set.
#include <windows.h>

#include <string>

#include "control_common_internal.h"
#include "controls_internal.h"

namespace user {

namespace {

// Paints a text label from its window style, its current text and a font, which is the one thing
// stored per window. StaticProc creates that record when WM_SETFONT arrives and drops it at
// WM_NCDESTROY; FontOf supplies it to Paint and WM_GETFONT, and gives null for a label that was
// never sent a font.
struct StaticState {
    HFONT font = nullptr;
};

HFONT FontOf(HWND s)
{
    StaticState* state = StatesOf<StaticState>().Find(s);
    return state != nullptr ? state->font : nullptr;
}

void Paint(HWND s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s, &ps);
    RECT r;
    GetClientRect(s, &r);
    FillRect(dc, &r, ParentBackground(s, dc, WM_CTLCOLORSTATIC));
    HGDIOBJ old = SelectControlFont(dc, FontOf(s));
    DWORD style = static_cast<DWORD>(GetWindowLongA(s, GWL_STYLE));
    // The two lowest style bits hold the alignment: 1 is centred, 2 is right, and other values are
    // drawn from the left. Without DT_WORDBREAK, long lines are not wrapped.
    UINT format = (style & 0x3) == SS_CENTER ? DT_CENTER : (style & 0x3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (style & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    std::string text = ControlText(s);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(s) ? RGB(0, 0, 0) : RGB(109, 109, 109));
    DrawTextA(dc, text.c_str(), -1, &r, format);
    SelectObject(dc, old);
    EndPaint(s, &ps);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        StatesOf<StaticState>().Drop(s);
        return DefWindowProcA(s, message, wParam, lParam);
    case WM_SETFONT:
        StatesOf<StaticState>().Make(s).font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam says whether to repaint at once; RunDialog passes FALSE while the
        // dialog is still hidden.
        if (LOWORD(lParam)) {
            InvalidateRect(s, nullptr, FALSE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FontOf(s));
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        // Paint covers the whole client area with the parent's brush.
        return 1;
    case WM_PAINT:
        Paint(s);
        return 0;
    case WM_SETTEXT:
    case WM_ENABLE:
        return RedrawOnChange(s, message, wParam, lParam);
    default:
        return DefWindowProcA(s, message, wParam, lParam);
    }
}

}  // namespace user
