// The menu bar: where its titles stand, how its strip in the non-client area is drawn with the
// title being tracked highlighted, and the default handling that starts its tracking.
#include <windows.h>

#include <string>
#include <vector>

#include "input_internal.h"
#include "menu_internal.h"
#include "nc_paint_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Room left and right of each title's text.
constexpr int TITLE_PADDING = 7;
// Written as 0xRRGGBB: 0xCC, 0xE8, 0xFF is the 204, 232, 255 of HOT_FILL in menu_popup.cpp. A
// COLORREF holds red in its low byte, so the two forms can't be swapped.
constexpr uint32_t LOOK_HOT_FILL = 0xCCE8FF;
constexpr uint32_t LOOK_HOT_EDGE = 0x99D1FF;

// The title as it is shown: without the part after a tab.
std::string TitleText(const MenuItem& item)
{
    // Without a tab, find gives npos and substr keeps the whole text. The '&' stays in, for
    // DrawTextA to turn into an underline.
    return item.text.substr(0, item.text.find('\t'));
}

}  // namespace

// Gives one rectangle per menu item, in item order, so an index into the result is also an index
// into the menu's items. Widths depend on the font selected into `dc`, which the caller must set
// first. The titles stay in one row, even past strip.right.
std::vector<RECT> MenuBarTitleRects(HMENU menu, HDC dc, const RECT& strip)
{
    std::vector<RECT> rects;
    const Menu* m = GetMenuObject(menu);
    if (m == nullptr) {
        return rects;
    }
    int x = strip.left;
    for (const MenuItem& item : m->items) {
        std::string text = TitleText(item);
        RECT measured = {0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
        // Text 30 pixels wide gives a title of 30 + 2 * 7 = 44, so with strip.left at 0 the next
        // title starts at 44.
        int width = measured.right - measured.left + 2 * TITLE_PADDING;
        rects.push_back(RECT{x, strip.top, x + width, strip.bottom});
        x += width;
    }
    return rects;
}

std::vector<RECT> MenuBarTitlesOnScreen(HWND window)
{
    Window* w = GetWindow(window);
    if (w == nullptr || !IsTopLevel(w) || w->menu == nullptr) {
        return {};
    }
    // The font must match the one DrawMenuBarStrip selects, or the widths used for hit testing
    // would drift from the titles as drawn.
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<RECT> rects =
        MenuBarTitleRects(w->menu, dc, RECT{0, 0, Width(w), GetSystemMetrics(SM_CYMENU)});
    SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    for (RECT& r : rects) {
        OffsetRect(&r, w->rect.left, w->rect.top);
    }
    return rects;
}

void DrawMenuBarStrip(HMENU menu, FramePainter& painter, const RECT& strip)
{
    // The background goes first, so a bar without items, or one whose DC can't be made, still
    // shows as an empty strip.
    painter.Fill(strip, LOOK_MENU);
    const Menu* m = GetMenuObject(menu);
    if (m == nullptr || m->items.empty()) {
        return;
    }
    HDC dc = painter.CreateDc();
    if (dc == nullptr) {
        return;
    }
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    std::vector<RECT> rects = MenuBarTitleRects(menu, dc, strip);
    // For a menu that isn't being tracked this is -1, which matches no index below.
    int hot = MenuBarHotTitle(menu);
    for (size_t i = 0; i < rects.size(); i++) {
        const MenuItem& item = m->items[i];
        if (static_cast<int>(i) == hot) {
            RECT r = rects[i];
            // The edge colour is filled first and the smaller fill laid over it, leaving a
            // one-pixel frame. In a strip from 0 to 20 the edge spans 1 to 19 and the fill 2 to
            // 18.
            r.top += 1;
            r.bottom -= 1;
            painter.Fill(r, LOOK_HOT_EDGE);
            InflateRect(&r, -1, -1);
            painter.Fill(r, LOOK_HOT_FILL);
        }
        SetTextColor(dc, GetSysColor(IsGrayed(item) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::string text = TitleText(item);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rects[i],
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(dc, previousFont);
    gdi::DeleteSurfaceDC(dc);
}

bool DefaultMenuBarMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
        if (wParam != HTMENU) {
            return false;
        }
        // Tracking starts through WM_SYSCOMMAND, so the top-level window sees the command before
        // the default handling below. HTMENU sits in the low four bits, which the 0xFFF0 mask
        // there removes; lParam carries the press in screen coordinates.
        SendMessageA(TopLevelOf(handle), WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
        return true;
    // GetKeyState is negative while a key is down, so the two >= 0 tests demand that Shift and
    // Ctrl are up.
    case WM_SYSKEYUP:
        // Alt or F10 pressed and released alone selects the bar's first title.
        if ((wParam == VK_MENU || wParam == VK_F10) && LastKeyDownRead() == static_cast<int>(wParam) &&
            GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
            GetMenu(TopLevelOf(handle)) != nullptr) {
            // The zero lParam becomes key 0 in TrackMenuBar, which highlights the first title
            // without opening its popup.
            SendMessageA(TopLevelOf(handle), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    // Bit 29 of lParam is set when Alt was held for the character.
    case WM_SYSCHAR:
        // Alt with a character opens the popup whose title has that access key; the space is
        // the window menu's, which this layer does not have.
        if (!(lParam & (1L << 29)) || wParam == ' ') {
            return false;
        }
        SendMessageA(TopLevelOf(handle), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return true;
    case WM_SYSCOMMAND: {
        Window* w = GetWindow(handle);
        if (w == nullptr || !IsTopLevel(w) || w->menu == nullptr) {
            return false;
        }
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) {
            // These macros sign-extend, as screen coordinates can be negative: a low word of
            // 0xFFF6 gives x = -10, not 65526.
            POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            std::vector<RECT> titles = MenuBarTitlesOnScreen(handle);
            for (size_t i = 0; i < titles.size(); i++) {
                if (PtInRect(&titles[i], p)) {
                    // This returns only after the modal loop has ended, when the window may
                    // already be destroyed, so `w` must not be used after it.
                    TrackMenuBar(handle, static_cast<int>(i), true, 0);
                    break;
                }
            }
            return true;
        }
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            char c = static_cast<char>(lParam & 0xFF);
            // Access keys are compared in upper case, so 'f' is passed as 'F'. With `pointer`
            // false the title of -1 is ignored.
            TrackMenuBar(handle, -1, false, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace user
