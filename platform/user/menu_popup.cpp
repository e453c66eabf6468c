// Popup menus on borderless popup surfaces: the layout of their items (the label column, the
// right-aligned shortcut column after a tab, separators), where they go on the screen, and how
// they are painted with check and radio marks, grayed items and the highlighted item.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "menu_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// The class name Windows itself uses for menu windows.
constexpr char POPUP_CLASS[] = "#32768";
// OpenSubmenu in menu_track.cpp subtracts the same 3 from the parent item's top, so that the
// submenu's first item lines up with it. Change both together.
constexpr int FRAME = 3;  // the border and the room inside it
constexpr int ITEM_HEIGHT = 22;
constexpr int SEPARATOR_HEIGHT = 7;
constexpr int LABEL_X = 30;       // after the column of check marks
constexpr int SHORTCUT_GAP = 28;  // least room between a label and its shortcut
constexpr int RIGHT_MARGIN = 22;  // room for the arrow of a submenu item
constexpr int MIN_WIDTH = 120;

constexpr COLORREF BORDER = RGB(151, 151, 151);
constexpr COLORREF BACKGROUND = RGB(242, 242, 242);
constexpr COLORREF HOT_FILL = RGB(204, 232, 255);
constexpr COLORREF HOT_EDGE = RGB(153, 209, 255);
constexpr COLORREF SEPARATOR_LINE = RGB(215, 215, 215);

// Lives on the heap with its pointer in the window's GWLP_USERDATA. CreateMenuPopup hands it to
// the window, and WM_NCDESTROY deletes it.
struct PopupState {
    // Kept as a handle and looked up again at each use, so a menu destroyed meanwhile is noticed
    // as a null object.
    HMENU menu = nullptr;
    // Measured once at creation. The menu can change while the popup is up, so loops over both
    // lists stop at the shorter one.
    std::vector<RECT> items;  // client coordinates
    int selected = -1;
};

// Null until CreateMenuPopup has stored the state, which is after the window's creation messages,
// and again once WM_NCDESTROY has run.
PopupState* StateOf(HWND window)
{
    return reinterpret_cast<PopupState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

std::string Label(const std::string& text)
{
    return text.substr(0, text.find('\t'));
}

std::string Shortcut(const std::string& text)
{
    size_t tab = text.find('\t');
    // "Save\tCtrl+S" gives "Ctrl+S". The npos test is needed because npos + 1 wraps to 0 and would
    // return the whole label.
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// `format` must agree with the later drawing about DT_NOPREFIX: labels hide their '&', while
// shortcuts show it and so must count its width.
int TextWidth(HDC dc, const std::string& text, UINT format)
{
    RECT r = {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// Lays the items out from the top; returns the popup's outer size.
SIZE Layout(const Menu& m, std::vector<RECT>* items)
{
    // The popup window doesn't exist yet, as its size comes from here, so the text is measured on
    // a screen DC.
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int label = 0, shortcut = 0;
    for (const MenuItem& it : m.items) {
        if (!IsSeparator(it)) {
            label = std::max(label, TextWidth(dc, Label(it.text), 0));
            shortcut = std::max(shortcut, TextWidth(dc, Shortcut(it.text), DT_NOPREFIX));
        }
    }
    SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    // A label of 60 and a shortcut of 40 give 30 + 60 + 28 + 40 + 22 = 180. A label of 40 alone
    // gives 92, which MIN_WIDTH raises to 120.
    int width =
        std::max(MIN_WIDTH, LABEL_X + label + (shortcut > 0 ? SHORTCUT_GAP + shortcut : 0) + RIGHT_MARGIN);
    // For item, separator, item the tops are 3, 25 and 32; the last ends at 54 and the popup is 57
    // high.
    int y = FRAME;
    items->clear();
    for (const MenuItem& it : m.items) {
        int h = IsSeparator(it) ? SEPARATOR_HEIGHT : ITEM_HEIGHT;
        // Separators get a rectangle too, keeping the indexes equal to those of the menu's items.
        items->push_back(RECT{FRAME, y, width - FRAME, y + h});
        y += h;
    }
    return SIZE{width, y + FRAME};
}

void FillColor(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The marks as rows of pixels, drawn centred in the check column.
constexpr const char* CHECK_MARK[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};
constexpr const char* RADIO_MARK[] = {
    ".####.", "######", "######", "######", "######", ".####.",
};
constexpr const char* SUBMENU_ARROW[] = {
    "#...", "##..", "###.", "####", "###.", "##..", "#...",
};

// N is the number of rows, and the width is taken from the first, so all rows of a mark need the
// same length. Only '#' sets a pixel; the rest lets the background or highlight show through.
template <size_t N>
void DrawMark(HDC dc, const char* const (&rows)[N], int centreX, int centreY, COLORREF color)
{
    int width = static_cast<int>(std::char_traits<char>::length(rows[0]));
    // A 7 by 7 mark centred on 16 covers 13 to 19; one 6 wide covers 13 to 18.
    int left = centreX - width / 2, top = centreY - static_cast<int>(N) / 2;
    for (size_t y = 0; y < N; y++) {
        for (int x = 0; rows[y][x] != '\0'; x++) {
            if (rows[y][x] == '#') {
                SetPixel(dc, left + x, top + static_cast<int>(y), color);
            }
        }
    }
}

// Draws nothing behind an unselected item, so it relies on Paint having filled the background
// first; otherwise an old highlight would remain.
void PaintItem(HDC dc, const MenuItem& it, const RECT& r, bool selected)
{
    if (IsSeparator(it)) {
        int y = (r.top + r.bottom) / 2;
        FillColor(dc, RECT{LABEL_X - 4, y, r.right - 2, y + 1}, SEPARATOR_LINE);
        return;
    }
    if (selected) {
        FillColor(dc, r, HOT_EDGE);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillColor(dc, inner, HOT_FILL);
    }
    COLORREF ink = GetSysColor(IsGrayed(it) ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    int centreY = (r.top + r.bottom) / 2;
    if (it.state & MFS_CHECKED) {
        if (it.type & MFT_RADIOCHECK) {
            DrawMark(dc, RADIO_MARK, r.left + 13, centreY, ink);
        } else {
            DrawMark(dc, CHECK_MARK, r.left + 13, centreY, ink);
        }
    }
    SetTextColor(dc, ink);
    std::string label = Label(it.text);
    // LABEL_X counts from the client's left edge, not from r.left, just as Layout adds it up.
    RECT labelRect = {LABEL_X, r.top, r.right, r.bottom};
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &labelRect, DT_SINGLELINE | DT_VCENTER);
    std::string shortcut = Shortcut(it.text);
    if (!shortcut.empty()) {
        // r.right is already FRAME short of the popup's width, so adding FRAME back puts the edge
        // at width - RIGHT_MARGIN. At width 180 that is 158: a shortcut of 40 starts at 118, 28
        // after a label of 60 that began at 30.
        RECT shortcutRect = {LABEL_X, r.top, r.right - RIGHT_MARGIN + FRAME, r.bottom};
        DrawTextA(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &shortcutRect,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    if (it.subMenu != nullptr) {
        DrawMark(dc, SUBMENU_ARROW, r.right - 10, centreY, ink);
    }
}

void Paint(HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when the state or menu is gone, since an update region left
    // unvalidated would bring WM_PAINT back again and again.
    HDC dc = BeginPaint(window, &ps);
    PopupState* s = StateOf(window);
    Menu* m = s != nullptr ? GetMenuObject(s->menu) : nullptr;
    RECT client;
    GetClientRect(window, &client);
    // The whole client is filled, but the DC is clipped to the update region, so items outside it
    // keep their pixels and can be skipped below.
    FillColor(dc, client, BORDER);
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    FillColor(dc, inside, BACKGROUND);
    if (m != nullptr) {
        HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < m->items.size() && i < s->items.size(); i++) {
            RECT hit;
            if (IntersectRect(&hit, &s->items[i], &ps.rcPaint)) {
                PaintItem(dc, m->items[i], s->items[i], static_cast<int>(i) == s->selected);
            }
        }
        SelectObject(dc, previousFont);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done, because Paint covers the whole client anyway; a separate
        // erase would only flicker.
        return 1;
    case WM_NCDESTROY:
        delete StateOf(window);
        // Clearing the slot makes StateOf return null instead of a dangling pointer.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterPopupClass()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = POPUP_CLASS;
    // A failed registration leaves the flag false, so the next popup tries again.
    registered = RegisterClassExA(&wc) != 0;
}

// One axis of the placement within [from, to), the area where the popup can be seen: the
// popup of `size` starts at `at` or ends there, as asked, goes to the other side of `at` (or
// of the range [avoidFrom, avoidTo)) when the area has no room, and is pushed back into the
// area as a last resort.
int Place(int at, int size, int from, int to, int align, int avoidFrom, int avoidTo, bool avoiding)
{
    int start = align == 0 ? at : align == 1 ? at - size / 2 : at - size;
    if (avoiding) {
        // The requested alignment is dropped here: the popup goes just after the range, or before
        // it when only that side has room. With size 300, an area of 0 to 1000 and a range of 800
        // to 820, 1120 is too far, so it starts at 500.
        start = avoidTo;
        if (start + size > to && avoidFrom - size >= from) {
            start = avoidFrom - size;
        }
    } else if (align == 0 && start + size > to && at - size >= from) {
        // With `at` 1900, size 180 and the area ending at 1920, the popup would reach 2080, so it
        // starts at 1720 instead. Centred popups have no such flip and are only clamped.
        start = at - size;
    } else if (align == 2 && start < from && at + size <= to) {
        start = at;
    }
    // The inner max keeps the upper bound from falling below `from`, which std::clamp doesn't
    // allow. A popup larger than the area therefore starts at `from` and overruns the far end.
    return std::clamp(start, from, std::max(from, to - size));
}

}  // namespace

HWND CreateMenuPopup(HMENU menu, HWND owner, POINT at, UINT flags, const RECT* avoid)
{
    Menu* m = GetMenuObject(menu);
    if (m == nullptr) {
        return nullptr;
    }
    RegisterPopupClass();
    // The unique_ptr frees the state if the window can't be created; release() below passes it on
    // only after success.
    auto state = std::make_unique<PopupState>();
    state->menu = menu;
    SIZE size = Layout(*m, &state->items);
    const RECT area = PopupAreaOf(owner);
    // Left and top alignment are zero flags, so they are what remains when no other bit is set.
    int alignX = (flags & TPM_RIGHTALIGN) ? 2 : (flags & TPM_CENTERALIGN) ? 1 : 0;
    int alignY = (flags & TPM_BOTTOMALIGN) ? 2 : (flags & TPM_VCENTERALIGN) ? 1 : 0;
    int x = Place(at.x, size.cx, area.left, area.right, alignX, 0, 0, false);
    int y = avoid != nullptr ? Place(at.y, size.cy, area.top, area.bottom, 0, avoid->top, avoid->bottom, true)
                             : Place(at.y, size.cy, area.top, area.bottom, alignY, 0, 0, false);
    // WS_POPUP alone adds no border or caption, so the client area has exactly the size Layout
    // computed, and the frame is painted by Paint.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, POPUP_CLASS, nullptr, WS_POPUP, x, y,
                                  size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
    return window;
}

void SetPopupSelection(HWND popup, int index)
{
    PopupState* s = StateOf(popup);
    if (s == nullptr || s->selected == index) {
        return;
    }
    // Both the old and the new item need repainting. Either may be -1 for none, which the range
    // test skips. Painting comes later through WM_PAINT and reads the new `selected`.
    for (int changed : {s->selected, index}) {
        if (changed >= 0 && static_cast<size_t>(changed) < s->items.size()) {
            InvalidateRect(popup, &s->items[changed], FALSE);
        }
    }
    s->selected = index;
}

int PopupItemAt(HWND popup, POINT screen)
{
    PopupState* s = StateOf(popup);
    Menu* m = s != nullptr ? GetMenuObject(s->menu) : nullptr;
    // `screen` is a by-value copy, so converting it in place doesn't touch the caller's point.
    if (m == nullptr || !ScreenToClient(popup, &screen)) {
        return -1;
    }
    for (size_t i = 0; i < s->items.size() && i < m->items.size(); i++) {
        if (PtInRect(&s->items[i], screen)) {
            return IsSeparator(m->items[i]) ? -1 : static_cast<int>(i);
        }
    }
    return -1;
}

RECT PopupItemOnScreen(HWND popup, int index)
{
    PopupState* s = StateOf(popup);
    if (s == nullptr || index < 0 || static_cast<size_t>(index) >= s->items.size()) {
        // An empty rectangle contains no point, but its zero corner still reads as a position, so
        // callers should pass a valid index.
        return RECT{0, 0, 0, 0};
    }
    RECT r = s->items[index];
    POINT origin = {0, 0};
    ClientToScreen(popup, &origin);
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

bool PopupContains(HWND popup, POINT screen)
{
    RECT r;
    // False also for a window that no longer exists. PtInRect leaves out the right and bottom
    // edges.
    return GetWindowRect(popup, &r) && PtInRect(&r, screen);
}

}  // namespace user
