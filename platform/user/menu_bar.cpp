// The menu bar: where its titles stand, how its strip in the non-client area is drawn with the
// title being tracked highlighted, and the default handling that starts its tracking.
#include <windows.h>

#include <map>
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

// The width each title takes, its padding included. Every window's bar is laid out again at
// each change of its width, so the widths are measured once for each set of titles.
std::vector<int> TitleWidths(const Menu& m)
{
    static std::map<std::string, std::vector<int>> known;
    std::string key;
    for (const MenuItem& item : m.items) {
        key += TitleText(item);
        key += '\0';
    }
    auto it = known.find(key);
    if (it != known.end()) {
        return it->second;
    }
    std::vector<int> widths;
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const MenuItem& item : m.items) {
        std::string text = TitleText(item);
        RECT measured = {0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
        widths.push_back(measured.right - measured.left + 2 * TITLE_PADDING);
    }
    SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    if (known.size() >= 64) {
        known.clear();
    }
    known.emplace(std::move(key), widths);
    return widths;
}

}  // namespace

std::vector<RECT> MenuBarTitleRects(HMENU menu, int left, int top, int right)
{
    std::vector<RECT> rects;
    const Menu* m = GetMenuObject(menu);
    if (m == nullptr) {
        return rects;
    }
    // Titles that do not fit beside the others start a new row below, as many rows as the
    // width needs; a title wider than the whole bar has a row of its own and is cut.
    int row = GetSystemMetrics(SM_CYMENU);
    int x = left, y = top;
    for (int width : TitleWidths(*m)) {
        if (x > left && x + width > right) {
            x = left;
            y += row;
        }
        rects.push_back(RECT{x, y, x + width, y + row});
        x += width;
    }
    return rects;
}

void UpdateMenuBarHeight(Window* w)
{
    if (!IsTopLevel(w) || w->menu == nullptr) {
        w->menuBarHeight = 0;
        return;
    }
    std::vector<RECT> rects = MenuBarTitleRects(w->menu, 0, 0, Width(w));
    w->menuBarHeight = rects.empty() ? GetSystemMetrics(SM_CYMENU) : static_cast<int>(rects.back().bottom);
}

std::vector<RECT> MenuBarTitlesOnScreen(HWND window)
{
    Window* w = GetWindow(window);
    if (w == nullptr || !IsTopLevel(w) || w->menu == nullptr) {
        return {};
    }
    std::vector<RECT> rects = MenuBarTitleRects(w->menu, 0, 0, Width(w));
    for (RECT& r : rects) {
        OffsetRect(&r, w->rect.left, w->rect.top);
    }
    return rects;
}

void DrawMenuBarStrip(HMENU menu, FramePainter& painter, const RECT& strip)
{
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
    std::vector<RECT> rects = MenuBarTitleRects(menu, strip.left, strip.top, strip.right);
    int hot = MenuBarHotTitle(menu);
    for (size_t i = 0; i < rects.size(); i++) {
        const MenuItem& item = m->items[i];
        if (static_cast<int>(i) == hot) {
            RECT r = rects[i];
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
