// The "STATIC" control: text labels, left-aligned, centred or right-aligned, over the
// background the parent chooses through WM_CTLCOLORSTATIC. Line breaks in the text start new
// lines; an '&' marks the access key unless SS_NOPREFIX is set.
#include <windows.h>

#include <map>
#include <string>

#include "controls_internal.h"

namespace user {

namespace {

std::map<HWND, HFONT>& Fonts()
{
    static std::map<HWND, HFONT> fonts;
    return fonts;
}

void Paint(HWND s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s, &ps);
    RECT r;
    GetClientRect(s, &r);
    HBRUSH back = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(s), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s)));
    FillRect(dc, &r, back != nullptr ? back : GetSysColorBrush(COLOR_BTNFACE));
    auto font = Fonts().find(s);
    HGDIOBJ old =
        SelectObject(dc, font != Fonts().end() && font->second != nullptr ? font->second
                                                                          : GetStockObject(DEFAULT_GUI_FONT));
    DWORD style = static_cast<DWORD>(GetWindowLongA(s, GWL_STYLE));
    UINT format = (style & 0x3) == SS_CENTER ? DT_CENTER : (style & 0x3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (style & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    int length = GetWindowTextLengthA(s);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(s, text.data(), length + 1);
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
        Fonts().erase(s);
        return DefWindowProcA(s, message, wParam, lParam);
    case WM_SETFONT:
        Fonts()[s] = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) {
            InvalidateRect(s, nullptr, FALSE);
        }
        return 0;
    case WM_GETFONT: {
        auto it = Fonts().find(s);
        return it != Fonts().end() ? reinterpret_cast<LRESULT>(it->second) : 0;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(s);
        return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = message == WM_SETTEXT ? DefWindowProcA(s, message, wParam, lParam) : 0;
        InvalidateRect(s, nullptr, FALSE);
        return r;
    }
    default:
        return DefWindowProcA(s, message, wParam, lParam);
    }
}

}  // namespace user
