// The pieces the control classes share: notifications to the parent, the window text, and
// the small drawing steps of their look.
#include "control_common_internal.h"

namespace user {

// Stateless drawing and messaging helpers that act on the window or device context the caller
// passes in. The box and list painters build on FillSolid and FrameSolid, which create and delete
// a brush within each call. SelectControlFont leaves its font selected, so its caller must put the
// returned object back.
void NotifyParent(HWND control, WORD code)
{
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

std::string ControlText(HWND control)
{
    int length = GetWindowTextLengthA(control);
    // The extra byte is room for the terminating null: "abc" needs a buffer of 4.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // The returned count leaves out the null, so "abc" shrinks back to 3 bytes, and a result of 0
    // gives an empty string.
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), length + 1)));
    return text;
}

LRESULT RedrawOnChange(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_SETTEXT has text to store, and that happens before the repaint is requested; other
    // messages return 0.
    LRESULT result = message == WM_SETTEXT ? DefWindowProcA(control, message, wParam, lParam) : 0;
    InvalidateRect(control, nullptr, FALSE);
    return result;
}

void FillSolid(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void PaintInputBox(HDC dc, const RECT& r, bool enabled, bool active)
{
    FillSolid(dc, r, enabled ? RGB(255, 255, 255) : RGB(240, 240, 240));
    // Drawn second, since the fill covers the edges too.
    FrameSolid(dc, r, active ? RGB(0, 120, 215) : RGB(122, 122, 122));
}

HGDIOBJ SelectControlFont(HDC dc, HFONT font)
{
    return SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
}

bool ControlFontMetrics(HWND control, HFONT font, TEXTMETRICA* metrics)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectControlFont(dc, font);
    bool known = GetTextMetricsA(dc, metrics) != FALSE;
    // The font is deselected before the context is released.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return known;
}

HBRUSH ParentBackground(HWND control, HDC dc, UINT ctlColorMessage)
{
    HBRUSH back = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(control), ctlColorMessage,
                                                        reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(control)));
    // A system colour brush is owned by the system, so callers must not delete what they get here.
    return back != nullptr ? back : GetSysColorBrush(COLOR_BTNFACE);
}

void PaintListEntry(HDC dc, const RECT& row, const std::string& text, const COLORREF* band, COLORREF ink)
{
    if (band != nullptr) {
        FillSolid(dc, row, *band);
    }
    SetTextColor(dc, ink);
    RECT t = row;
    t.left += 3;
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX shows "&" as itself.
    DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace user
