// The "COMBOBOX" control as a drop-down list (CBS_DROPDOWNLIST): a field showing the selected
// entry and, on demand, a list in a popup surface below it with its own scroll bar. Keys,
// the wheel and the pointer change the selection; every change made by the user is reported
// to the parent as CBN_SELCHANGE. While the list is open, moving through it only highlights;
// the highlighted entry becomes the selection when the list is closed by a click, Enter, F4
// or Alt+Up/Down, and Escape or a click elsewhere closes it without a change.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "control_common_internal.h"
#include "controls_internal.h"
#include "dialog_internal.h"
#include "message_internal.h"
#include "nc_paint_internal.h"

namespace user {

namespace {

// Keeps the entries, the selection and the state of the drop-down for each combo box, and runs two
// window procedures over them. ComboBoxProc takes the keys and, by holding the capture while the
// list is open, the mouse as well; ComboListProc only paints the popup and scrolls it. User input
// ends in Choose when the list is closed and in Highlight when it is open, and CloseList turns the
// highlight into a choice. Notifications and window calls can re-enter this code or destroy the
// control, so several paths look the state up again after them.
constexpr int BUTTON_WIDTH = 17;
// The longest pause, in milliseconds, between two characters that still count as one typed prefix.
constexpr DWORD TYPE_AHEAD_MS = 1000;

// State of one combo box, made in WM_CREATE and dropped in WM_NCDESTROY. `selection` is -1 or an
// index into `items`, so inserting and deleting have to adjust it. A non-null `list` is what marks
// the list as open; `hot` and `rows` are set anew at each opening.
struct Combo {
    std::vector<std::string> items;
    int selection = -1;
    HFONT font = nullptr;
    int itemHeight = 14;
    int droppedHeight = 100;  // the height the window was made with: field and list together
    HWND list = nullptr;      // the open list's popup, or null
    int hot = -1;             // the highlighted entry of the open list
    int top = 0;              // the first entry the open list shows
    int rows = 1;             // entries the open list shows at once
    bool scrolling = false;   // the list's scroll bar holds the pointer
    std::string typed;        // characters typed in quick succession, for type-ahead
    DWORD typedAt = 0;
};

// Null before WM_CREATE and after WM_NCDESTROY. Callers that have just sent a notification use a
// null here to notice that the control is gone.
Combo* StateOf(HWND c)
{
    return StatesOf<Combo>().Find(c);
}

// The popup holds no link back to its combo box, so the owner is found by its `list` field.
// Nothing is found while the popup is still being created or once CloseList has cleared the field.
HWND ComboOfList(HWND list)
{
    return StatesOf<Combo>().FindWhere([list](const Combo& s) { return s.list == list; });
}

// The field's height follows the font: one entry and its frame.
void Measure(HWND c, Combo& s)
{
    TEXTMETRICA tm = {};
    if (ControlFontMetrics(c, s.font, &tm)) {
        s.itemHeight = std::max(8, static_cast<int>(tm.tmHeight) + 2);
    }
    RECT r;
    GetWindowRect(c, &r);
    SetWindowPos(c, nullptr, 0, 0, r.right - r.left, s.itemHeight + 6,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes an entry the selection as the user chose it, telling the parent when it changed.
void Choose(HWND c, int index)
{
    Combo* s = StateOf(c);
    if (s == nullptr || s->items.empty()) {
        return;
    }
    // Callers may pass an index just outside the range, as Navigate does at either end; clamping
    // makes such a step stay on the first or last entry, and no notification follows.
    index = std::clamp(index, 0, static_cast<int>(s->items.size()) - 1);
    if (index == s->selection) {
        return;
    }
    s->selection = index;
    InvalidateRect(c, nullptr, FALSE);
    // Comes last, as the parent's handler may change or destroy the control and leave `s`
    // dangling.
    NotifyParent(c, CBN_SELCHANGE);
}

// A scroll bar's highest position is its maximum less the page plus one. With 20 entries and 5
// rows that is 19 - 5 + 1 = 15, the same limit ScrollListTo clamps to.
void SetListScroll(Combo& s)
{
    SCROLLINFO si = {sizeof(SCROLLINFO),
                     SIF_RANGE | SIF_PAGE | SIF_POS,
                     0,
                     static_cast<int>(s.items.size()) - 1,
                     static_cast<UINT>(s.rows),
                     s.top,
                     0};
    SetScrollInfo(s.list, SB_VERT, &si, TRUE);
}

void ScrollListTo(Combo& s, int top)
{
    int count = static_cast<int>(s.items.size());
    // The last page stays full: 20 entries in 5 rows stop at top 15. A list shorter than its rows
    // stays at 0.
    top = std::clamp(top, 0, std::max(0, count - s.rows));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(s.list, nullptr, FALSE);
    }
    SetListScroll(s);
}

// Moves the highlight of the open list, scrolling it into view.
void Highlight(Combo& s, int index)
{
    int count = static_cast<int>(s.items.size());
    if (count == 0) {
        return;
    }
    index = std::clamp(index, 0, count - 1);
    if (index != s.hot) {
        s.hot = index;
        InvalidateRect(s.list, nullptr, FALSE);
    }
    // Scrolls by the least that shows the entry: with 5 rows from top 0, entry 7 moves the top to
    // 3, so 7 becomes the last row.
    if (index < s.top) {
        ScrollListTo(s, index);
    } else if (index >= s.top + s.rows) {
        ScrollListTo(s, index - s.rows + 1);
    }
}

// Closes the popup and, with `commit`, makes the highlighted entry the selection. Does nothing
// when the list is already closed, so callers need not check. The parent hears CBN_SELCHANGE, if
// the selection changed, before CBN_CLOSEUP.
void CloseList(HWND c, bool commit)
{
    Combo* s = StateOf(c);
    if (s == nullptr || s->list == nullptr) {
        return;
    }
    // The handle and highlight are copied and `list` cleared before anything is destroyed.
    // ReleaseCapture sends WM_CAPTURECHANGED, which would call back into this function if the list
    // still counted as open.
    HWND list = s->list;
    int hot = s->hot;
    s->list = nullptr;
    s->scrolling = false;
    DestroyWindow(list);
    if (GetCapture() == c) {
        ReleaseCapture();
    }
    InvalidateRect(c, nullptr, FALSE);
    if (commit && hot >= 0) {
        Choose(c, hot);
    }
    // The parent may have destroyed the combo box while handling CBN_SELCHANGE.
    if (IsWindow(c)) {
        NotifyParent(c, CBN_CLOSEUP);
    }
}

// Sizes the list, places it below or above the field, then shows it and takes the mouse. The size
// is worked out after CBN_DROPDOWN, so entries the parent adds in answer to it are counted.
void OpenList(HWND c)
{
    Combo* s = StateOf(c);
    if (s == nullptr || s->list != nullptr) {
        return;
    }
    NotifyParent(c, CBN_DROPDOWN);
    if ((s = StateOf(c)) == nullptr) {
        return;
    }
    RECT field;
    GetWindowRect(c, &field);
    int count = static_cast<int>(s->items.size());
    // The height left for the list is the creation height less the field and the list's 2 pixels
    // of frame. With a creation height of 100, a field of 21 and entries of 15 that is 77, so up
    // to 5 rows fit. At least one row is shown, even for an empty list.
    int room = std::max(s->itemHeight, s->droppedHeight - (field.bottom - field.top) - 2);
    s->rows = std::max(1, std::min(std::max(count, 1), room / s->itemHeight));
    int height = s->rows * s->itemHeight + 2;
    int y = field.bottom;
    const RECT area = PopupAreaOf(c);
    // An empty area sets no limit, and the list then simply opens below.
    if (area.bottom > area.top && y + height > area.bottom) {
        const int below = area.bottom - field.bottom, above = field.top - area.top;
        if (above >= height) {
            y = field.top - height;  // no room below: the list opens upwards
        } else {
            // Room on neither side: the list takes the larger one with the rows that fit.
            const bool up = above > below;
            s->rows = std::max(1, std::min(s->rows, ((up ? above : below) - 2) / s->itemHeight));
            height = s->rows * s->itemHeight + 2;
            y = up ? field.top - height : field.bottom;
        }
    }
    s->hot = s->selection;
    s->top = 0;
    DWORD style = WS_POPUP | (count > s->rows ? WS_VSCROLL : 0);
    HWND list = CreateWindowExA(0, COMBO_LIST_CLASS, nullptr, style, field.left, y, field.right - field.left,
                                height, c, nullptr, nullptr, nullptr);
    // Creating a window sends messages, so the state is looked up again before the popup is
    // recorded in it.
    if ((s = StateOf(c)) == nullptr || list == nullptr) {
        return;
    }
    s->list = list;
    if (count > s->rows) {
        SetListScroll(*s);
    }
    if (s->hot >= 0) {
        // Highlight brings the selection into view, then the scroll centres it where it can: entry
        // 10 of 20 in 5 rows gives top 8, while entry 19 asks for 17 and is held at 15.
        Highlight(*s, s->hot);
        ScrollListTo(*s, s->hot - s->rows / 2);
    }
    ShowWindow(list, SW_SHOWNA);
    // From here on mouse messages go to the combo box even outside its window, which is how a
    // click elsewhere closes the list. The popup is shown without activation, so the keyboard
    // focus stays too.
    SetCapture(c);
    InvalidateRect(c, nullptr, FALSE);
}

// The entry under a point of the open list's client area, or -1.
int EntryAt(const Combo& s, POINT listClient)
{
    RECT r;
    GetClientRect(s.list, &r);
    InflateRect(&r, -1, -1);
    if (!PtInRect(&r, listClient)) {
        return -1;
    }
    // Rows start below the one-pixel frame: with entries 15 high, y = 40 gives (40 - 1) / 15 = 2,
    // the third row shown. A point below the last entry gives -1.
    int index = s.top + (listClient.y - r.top) / s.itemHeight;
    return index < static_cast<int>(s.items.size()) ? index : -1;
}

// Type-ahead: the next entry starting with what was typed in quick succession.
int FindTyped(Combo& s, char ch, int from)
{
    DWORD now = GetMessageTime();
    // Unsigned subtraction keeps the interval right when the millisecond count wraps around to 0.
    if (now - s.typedAt > TYPE_AHEAD_MS) {
        s.typed.clear();
    }
    s.typedAt = now;
    s.typed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    int count = static_cast<int>(s.items.size());
    auto starts = [&](int k, const std::string& prefix) {
        const std::string& item = s.items[static_cast<size_t>(k)];
        if (item.size() < prefix.size()) {
            return false;
        }
        for (size_t i = 0; i < prefix.size(); i++) {
            if (std::tolower(static_cast<unsigned char>(item[i])) != static_cast<unsigned char>(prefix[i])) {
                return false;
            }
        }
        return true;
    };
    // A longer prefix may still match the current entry; a single character moves on.
    for (int pass = 0; pass < 2; pass++) {
        int begin = s.typed.size() > 1 ? std::max(from, 0) : from + 1;
        // Takes `count` steps with wrap-around, so the current entry is tried too, last of all for
        // a single character. An empty list skips the loop, which also keeps the modulo from
        // dividing by zero.
        for (int step = 0; step < count; step++) {
            int k = ((begin + step) % count + count) % count;
            if (starts(k, s.typed)) {
                return k;
            }
        }
        s.typed = std::string(1, s.typed.back());
    }
    return -1;
}

// The entry a navigation key leads to from `at`, or `at` for keys that do not move.
int Navigate(const Combo& s, WPARAM vk, int at, bool* handled)
{
    int count = static_cast<int>(s.items.size());
    // An open list pages by one row less than it shows, keeping one entry in view for orientation;
    // a closed one has no rows to go by and moves 9.
    int page = std::max(1, s.list != nullptr ? s.rows - 1 : 9);
    *handled = true;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        return at < 0 ? 0 : at - 1;
    case VK_DOWN:
    case VK_RIGHT:
        return at + 1;
    case VK_PRIOR:
        return at < 0 ? 0 : at - page;
    case VK_NEXT:
        return at + page;
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    default:
        *handled = false;
        return at;
    }
}

void PaintField(HWND c, Combo& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c, &ps);
    RECT r;
    GetClientRect(c, &r);
    bool enabled = IsWindowEnabled(c) != FALSE;
    bool focused = GetFocus() == c;
    PaintInputBox(dc, r, enabled, focused || s.list != nullptr);
    RECT button = {r.right - BUTTON_WIDTH, r.top + 1, r.right - 1, r.bottom - 1};
    FillSolid(dc, button, s.list != nullptr ? RGB(204, 228, 247) : RGB(240, 240, 240));
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // Four one-pixel lines, 7, 5, 3 and 1 wide, stack into the downward arrow.
    for (int i = 0; i < 4; i++) {
        RECT line = {cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i};
        FillSolid(dc, line, enabled ? RGB(96, 96, 96) : RGB(191, 191, 191));
    }
    RECT text = {r.left + 2, r.top + 2, button.left - 1, r.bottom - 2};
    // While the list is open the highlight is shown there, so the field goes back to plain
    // colours.
    bool highlight = focused && s.list == nullptr;
    if (highlight) {
        FillSolid(dc, text, GetSysColor(COLOR_HIGHLIGHT));
    }
    if (s.selection >= 0) {
        HGDIOBJ old = SelectControlFont(dc, s.font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, !enabled ? RGB(109, 109, 109) : highlight ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT t = text;
        t.left += 2;
        DrawTextA(dc, s.items[static_cast<size_t>(s.selection)].c_str(), -1, &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    EndPaint(c, &ps);
}

void PaintList(HWND list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    HWND c = ComboOfList(list);
    // A popup whose combo box is not found still gets its background and frame, as the paint has
    // to be completed either way.
    Combo* s = c != nullptr ? StateOf(c) : nullptr;
    RECT r;
    GetClientRect(list, &r);
    FillSolid(dc, r, RGB(255, 255, 255));
    if (s != nullptr) {
        HGDIOBJ old = SelectControlFont(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        const COLORREF band = GetSysColor(COLOR_HIGHLIGHT);
        int count = static_cast<int>(s->items.size());
        for (int row = 0; row < s->rows && s->top + row < count; row++) {
            int k = s->top + row;
            RECT item = {r.left + 1, r.top + 1 + row * s->itemHeight, r.right - 1,
                         r.top + 1 + (row + 1) * s->itemHeight};
            bool hot = k == s->hot;
            PaintListEntry(dc, item, s->items[static_cast<size_t>(k)], hot ? &band : nullptr,
                           hot ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
        SelectObject(dc, old);
    }
    FrameSolid(dc, r, RGB(100, 100, 100));
    EndPaint(list, &ps);
}

// A press while the list is open: on its scroll bar the bar is tracked, on an entry the
// release will choose it, on the field or anywhere else the list closes unchanged.
void PressWhileOpen(HWND c, Combo& s, POINT screen)
{
    RECT listRect;
    GetWindowRect(s.list, &listRect);
    if (!PtInRect(&listRect, screen)) {
        CloseList(c, false);
        return;
    }
    POINT inWindow = {screen.x - listRect.left, screen.y - listRect.top};
    Window* lw = GetWindow(s.list);
    RECT bar = lw != nullptr ? ScrollBarRect(lw, SB_VERT) : RECT{};
    if (PtInRect(&bar, inWindow)) {
        HWND list = s.list;
        // Tracking the bar can take the capture from the combo box; the flag tells
        // WM_CAPTURECHANGED not to close the list for that.
        s.scrolling = true;
        TrackScrollBar(list, SB_VERT, inWindow);
        // The list may have closed, or the control gone, during the tracking. The capture is taken
        // back only if the same popup is still open; otherwise nothing would be left to release
        // it.
        if (Combo* again = StateOf(c); again != nullptr && again->list == list) {
            again->scrolling = false;
            SetCapture(c);
        }
    }
}

LRESULT ComboKey(HWND c, Combo& s, WPARAM vk, bool alt)
{
    // Toggle keys come first, then Enter and Escape, which act only on an open list; what remains
    // is navigation. Moving in a closed list selects at once and notifies the parent for each
    // change.
    bool open = s.list != nullptr;
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (open) {
            CloseList(c, true);
        } else {
            OpenList(c);
        }
        return 0;
    }
    if (open && vk == VK_RETURN) {
        CloseList(c, true);
        return 0;
    }
    if (open && vk == VK_ESCAPE) {
        CloseList(c, false);
        return 0;
    }
    bool handled = false;
    int target = Navigate(s, vk, open ? s.hot : s.selection, &handled);
    if (handled) {
        if (open) {
            Highlight(s, target);
        } else {
            Choose(c, target);
        }
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND c, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        Combo& s = StatesOf<Combo>().Make(c);
        // Saved before Measure shrinks the window to the field's height.
        s.droppedHeight = cs->cy;
        Measure(c, s);
        return 0;
    }
    Combo* s = StateOf(c);
    if (s == nullptr) {
        return DefWindowProcA(c, message, wParam, lParam);
    }
    switch (message) {
    case WM_NCDESTROY:
        // The popup is destroyed while its state still exists; messages that reach the combo box
        // after the drop go to DefWindowProcA.
        if (s->list != nullptr) {
            DestroyWindow(s->list);
        }
        StatesOf<Combo>().Drop(c);
        return DefWindowProcA(c, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        Measure(c, *s);
        InvalidateRect(c, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter and Escape from the dialog only while the list is open. Otherwise they keep
        // their dialog meaning of default button and cancel.
        if (s->list != nullptr && m != nullptr && m->message == WM_KEYDOWN &&
            (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE)) {
            code |= DLGC_WANTMESSAGE;
        }
        return code;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintField(c, *s);
        return 0;
    case WM_SETFOCUS:
        NoteDialogFocus(c);
        InvalidateRect(c, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        CloseList(c, false);
        InvalidateRect(c, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        if (!wParam) {
            CloseList(c, false);
        }
        InvalidateRect(c, nullptr, FALSE);
        return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window gaining the capture. Taking it again for the combo box itself is
        // no loss, and a scroll bar drag is expected; anything else closes the list unchanged.
        if (s->list != nullptr && !s->scrolling && reinterpret_cast<HWND>(lParam) != c) {
            CloseList(c, false);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Under capture the point is relative to the combo box wherever the pointer is; screen
        // coordinates let it be compared with the popup's rectangle.
        ClientToScreen(c, &screen);
        if (s->list != nullptr) {
            PressWhileOpen(c, *s, screen);
            return 0;
        }
        if (GetFocus() != c) {
            SetFocus(c);
        }
        // Setting the focus runs other handlers, which may destroy the control or move the focus
        // on, so both are checked before opening.
        if ((s = StateOf(c)) != nullptr && GetFocus() == c) {
            OpenList(c);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (s->list == nullptr) {
            return 0;
        }
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(c, s->list, &p, 1);
        int entry = EntryAt(*s, p);
        // A release outside the entries leaves the list open. That lets the click that opened it
        // end over the field without closing it again.
        if (entry >= 0) {
            Highlight(*s, entry);
            if (message == WM_LBUTTONUP) {
                CloseList(c, true);
            }
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Turning the wheel away from the user is positive and moves towards the start. An open
        // list scrolls 3 entries a notch and leaves the highlight alone; a closed one moves the
        // selection by one.
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (notches == 0) {
            return 0;
        }
        if (s->list != nullptr) {
            ScrollListTo(*s, s->top - 3 * notches);
        } else {
            Choose(c, s->selection < 0 ? 0 : s->selection - notches);
        }
        return 0;
    }
    case WM_KEYDOWN:
        return ComboKey(c, *s, wParam, false);
    case WM_SYSKEYDOWN:
        // Only Alt+Up and Alt+Down are taken. Other Alt keys, Alt+F4 among them, go on to
        // DefWindowProcA and do not toggle the list.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            return ComboKey(c, *s, wParam, true);
        }
        return DefWindowProcA(c, message, wParam, lParam);
    case WM_CHAR: {
        // Control characters such as Enter, Escape and Backspace also arrive as WM_CHAR and must
        // not enter the typed prefix; nor do bytes from 0x80 up.
        if (wParam < 0x20 || wParam >= 0x80) {
            return 0;
        }
        bool open = s->list != nullptr;
        int found = FindTyped(*s, static_cast<char>(wParam), open ? s->hot : s->selection);
        if (found >= 0) {
            if (open) {
                Highlight(*s, found);
            } else {
                Choose(c, found);
            }
        }
        return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (text == nullptr) {
            return CB_ERR;
        }
        int count = static_cast<int>(s->items.size());
        int at = message == CB_ADDSTRING ? count : static_cast<int>(static_cast<INT_PTR>(wParam));
        // Inserting at -1 appends. A position past the end is refused, while one equal to the
        // count is the end itself and is allowed.
        if (at < 0) {
            at = count;
        }
        if (at > count) {
            return CB_ERR;
        }
        s->items.insert(s->items.begin() + at, text);
        // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves it to 3.
        // No CBN_SELCHANGE is sent, as the user chose nothing.
        if (s->selection >= at) {
            s->selection++;
        }
        return at;
    }
    case CB_DELETESTRING: {
        int at = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (at < 0 || at >= static_cast<int>(s->items.size())) {
            return CB_ERR;
        }
        s->items.erase(s->items.begin() + at);
        // Deleting the selected entry leaves none selected; deleting an earlier one shifts the
        // index down by one.
        if (s->selection == at) {
            s->selection = -1;
        } else if (s->selection > at) {
            s->selection--;
        }
        InvalidateRect(c, nullptr, FALSE);
        return static_cast<LRESULT>(s->items.size());
    }
    case CB_RESETCONTENT:
        // Closed before the entries go, so no open list is left highlighting an entry that no
        // longer exists.
        CloseList(c, false);
        s->items.clear();
        s->selection = -1;
        InvalidateRect(c, nullptr, FALSE);
        return TRUE;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case CB_GETCURSEL:
        return s->selection;
    case CB_SETCURSEL: {
        int at = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Any index out of range clears the selection and returns CB_ERR, including the -1 a
        // caller passes on purpose to clear it. The parent gets no notification.
        bool valid = at >= 0 && at < static_cast<int>(s->items.size());
        s->selection = valid ? at : -1;
        InvalidateRect(c, nullptr, FALSE);
        return valid ? at : CB_ERR;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
        int at = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (at < 0 || at >= static_cast<int>(s->items.size())) {
            return CB_ERR;
        }
        const std::string& item = s->items[static_cast<size_t>(at)];
        if (message == CB_GETLBTEXT) {
            // The message carries no buffer size: the caller sizes it by CB_GETLBTEXTLEN.
            char* out = reinterpret_cast<char*>(lParam);
            if (out == nullptr) {
                return CB_ERR;
            }
            // The extra byte is the terminating zero, which the returned length leaves out: "abc"
            // copies 4 bytes and returns 3. A caller's buffer therefore needs the reported length
            // plus one.
            std::memcpy(out, item.c_str(), item.size() + 1);
        }
        return static_cast<LRESULT>(item.size());
    }
    case CB_SHOWDROPDOWN:
        if (wParam) {
            OpenList(c);
        } else {
            CloseList(c, false);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->list != nullptr;
    case CB_GETITEMHEIGHT:
        return s->itemHeight;
    case CB_GETTOPINDEX:
        return s->top;
    default:
        return DefWindowProcA(c, message, wParam, lParam);
    }
}

// Runs the popup without state of its own: painting and scrolling both go through the combo box
// that ComboOfList finds. Scrolling changes only what is shown, not the highlight or the
// selection.
LRESULT CALLBACK ComboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintList(list);
        return 0;
    case WM_MOUSEACTIVATE:
        return 3;  // MA_NOACTIVATE: the focus stays in the combo box
    case WM_VSCROLL: {
        HWND c = ComboOfList(list);
        Combo* s = c != nullptr ? StateOf(c) : nullptr;
        if (s == nullptr) {
            return 0;
        }
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollListTo(*s, s->top - 1);
            break;
        case SB_LINEDOWN:
            ScrollListTo(*s, s->top + 1);
            break;
        case SB_PAGEUP:
            // Positions below 0 or past the last page are left for ScrollListTo to clamp, here and
            // in the other cases.
            ScrollListTo(*s, s->top - s->rows);
            break;
        case SB_PAGEDOWN:
            ScrollListTo(*s, s->top + s->rows);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The thumb's position travels in the high 16 bits of wParam, so this path can name
            // entries only up to 65535.
            ScrollListTo(*s, HIWORD(wParam));
            break;
        default:
            break;
        }
        return 0;
    }
    default:
        return DefWindowProcA(list, message, wParam, lParam);
    }
}

}  // namespace user
