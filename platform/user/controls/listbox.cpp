// The "LISTBOX" control with a single selection: entries with a value each, a vertical
// scroll bar, selection by the arrow and page keys, Home and End, the pointer and the wheel.
// With LBS_NOTIFY the parent hears of each change the user makes (LBN_SELCHANGE) and of
// double-clicks on an entry (LBN_DBLCLK). Only the rows in view are drawn, so a list of many
// thousands of entries paints as fast as a short one.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control_common_internal.h"
#include "controls_internal.h"
#include "dialog_internal.h"
#include "message_internal.h"

namespace user {

namespace {

// Turns keyboard, pointer, wheel and scroll-bar messages into a selected index and the index of
// the top row, and paints from these two. ListBoxProc makes a List for the window at WM_CREATE,
// looks it up for later messages and drops it at WM_NCDESTROY; with no List, a message gets the
// default handling. Keys and clicks go through Select, which calls Reveal and ScrollTo, while
// scrolling goes straight to ScrollTo. UpdateScroll brings the top row into range, so it has to
// follow a change of the entries, the row height or the window's height.
struct List {
    std::vector<ListEntry> entries;
    int selection = -1;
    int top = 0;
    int itemHeight = 16;
    HFONT font = nullptr;
    bool notify = false;
    bool tracking = false;  // the left button went down on the entries and is still held
    bool redraw = true;     // WM_SETREDRAW: while off, the scroll bar waits for the list to be whole
    bool integral = true;   // the list keeps a height of whole rows (no LBS_NOINTEGRALHEIGHT)
};

List* StateOf(HWND l)
{
    return StatesOf<List>().Find(l);
}

int Count(const List& s)
{
    return static_cast<int>(s.entries.size());
}

// Two pixels go to the frame, one above and one below the entries. The answer is at least 1, even
// for a list with no height, so paging and Reveal have a row to work with.
int Rows(HWND l, const List& s)
{
    RECT r;
    GetClientRect(l, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top - 2) / s.itemHeight);
}

// A row is the font's height plus two pixels. The lower bound of 1 matters because Rows,
// FitWholeRows and EntryAt divide by itemHeight. If the metrics cannot be had, the former height
// stays.
void Measure(HWND l, List& s)
{
    TEXTMETRICA tm = {};
    if (ControlFontMetrics(l, s.font, &tm)) {
        s.itemHeight = std::max(1, static_cast<int>(tm.tmHeight) + 2);
    }
}

// Shortens the list to the last whole row that fits, so that no half a row shows at its
// bottom; a list too low for one row keeps one.
void FitWholeRows(HWND l, const List& s)
{
    RECT client, outer;
    if (!s.integral || !GetClientRect(l, &client) || !GetWindowRect(l, &outer)) {
        return;
    }
    // With rows of 16 pixels and 100 pixels inside the frame, six rows fit and take 96, so the
    // window loses 4 pixels. With only 10 inside, one row is kept and the window grows by 6.
    int inner = static_cast<int>(client.bottom - client.top) - 2;
    int fitted = std::max(1, inner / s.itemHeight) * s.itemHeight;
    if (fitted == inner) {
        return;
    }
    int height = static_cast<int>(outer.bottom - outer.top) + fitted - inner;
    // The resize can bring WM_SIZE, which calls this function again; by then the inner height is a
    // multiple of the row height and the early return above ends the recursion.
    SetWindowPos(l, nullptr, 0, 0, outer.right - outer.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpdateScroll(HWND l, List& s)
{
    if (!s.redraw) {
        return;
    }
    int rows = Rows(l, s);
    // The top row may have been set past either end by a caller and is corrected here. With 100
    // entries and 10 rows it ends at 90, which shows entries 90 to 99; a list that fits entirely
    // stays at 0.
    s.top = std::clamp(s.top, 0, std::max(0, Count(s) - rows));
    // The range is inclusive, hence Count - 1. With the page size given, the scroll bar itself
    // stops at 99 - 10 + 1 = 90 for 100 entries and 10 rows, the same limit as the clamp above.
    SCROLLINFO si = {sizeof(SCROLLINFO),
                     SIF_RANGE | SIF_PAGE | SIF_POS,
                     0,
                     std::max(0, Count(s) - 1),
                     static_cast<UINT>(rows),
                     s.top,
                     0};
    SetScrollInfo(l, SB_VERT, &si, TRUE);
}

// Takes a top row outside the range as well, since UpdateScroll clamps it before the comparison.
// Scrolling on at either end therefore causes no repaint. While redraw is off the value is stored
// as given and clamped once redraw is turned on.
void ScrollTo(HWND l, List& s, int top)
{
    int old = s.top;
    s.top = top;
    UpdateScroll(l, s);
    if (s.top != old) {
        InvalidateRect(l, nullptr, FALSE);
    }
}

// Scrolls by the least amount that shows the entry. With 10 rows and top 0, entry 25 moves the top
// to 16, so that it becomes the last row; an entry above the view becomes the first row.
void Reveal(HWND l, List& s, int index)
{
    int rows = Rows(l, s);
    if (index < s.top) {
        ScrollTo(l, s, index);
    } else if (index >= s.top + rows) {
        ScrollTo(l, s, index - rows + 1);
    }
}

void Notify(HWND l, const List& s, WORD code)
{
    if (s.notify) {
        NotifyParent(l, code);
    }
}

// Out-of-range indexes are clamped to the nearest entry, which lets callers pass at - 1 or top +
// rows unchecked. An empty list returns first, as it has no valid range to clamp to. Only a real
// change made by the user is reported to the parent.
void Select(HWND l, List& s, int index, bool byUser)
{
    if (Count(s) == 0) {
        return;
    }
    index = std::clamp(index, 0, Count(s) - 1);
    // This comes before the comparison with the current selection, so that choosing the selected
    // entry again still scrolls it back into view.
    Reveal(l, s, index);
    if (index == s.selection) {
        return;
    }
    // Set before the parent is notified, so that LB_GETCURSEL answers with the new index while
    // LBN_SELCHANGE is being handled.
    s.selection = index;
    InvalidateRect(l, nullptr, FALSE);
    if (byUser) {
        Notify(l, s, LBN_SELCHANGE);
    }
}

// The first row starts at y 1, below the frame line. With top 5 and rows of 16 pixels, y 17 gives
// 5 + 16 / 16 = 6. Gives -1 above the first row and below the last entry.
int EntryAt(const List& s, int y)
{
    int index = s.top + (y - 1) / s.itemHeight;
    return y >= 1 && index < Count(s) ? index : -1;
}

void Paint(HWND l, List& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(l, &ps);
    RECT r;
    GetClientRect(l, &r);
    FillSolid(dc, r, RGB(255, 255, 255));
    HGDIOBJ old = SelectControlFont(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    bool focused = GetFocus() == l;
    // Without the focus the selection stays marked, in grey.
    const COLORREF band = focused ? GetSysColor(COLOR_HIGHLIGHT) : RGB(204, 204, 204);
    // One row more than fits whole, so that a list which keeps a partial row at its bottom paints
    // that row too.
    int rows = Rows(l, s) + 1;
    for (int row = 0; row < rows && s.top + row < Count(s); row++) {
        int k = s.top + row;
        RECT item = {r.left + 1, r.top + 1 + row * s.itemHeight, r.right - 1,
                     r.top + 1 + (row + 1) * s.itemHeight};
        bool selected = k == s.selection;
        PaintListEntry(dc, item, s.entries[static_cast<size_t>(k)].text, selected ? &band : nullptr,
                       selected && focused ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
    SelectObject(dc, old);
    // The frame is drawn after the entries, so a partial last row cannot cover its bottom line.
    FrameSolid(dc, r, RGB(122, 122, 122));
    EndPaint(l, &ps);
}

// With nothing selected, Up, Down, Page Up and Home lead to the first entry and Page Down to the
// last row of a first page. Select clamps the targets, so no key runs past an end.
LRESULT Key(HWND l, List& s, WPARAM vk)
{
    int rows = Rows(l, s);
    int at = s.selection < 0 ? -1 : s.selection;
    switch (vk) {
    case VK_UP:
        Select(l, s, at < 0 ? 0 : at - 1, true);
        break;
    case VK_DOWN:
        Select(l, s, at + 1, true);
        break;
    case VK_PRIOR:
        Select(l, s, at - (rows - 1), true);
        break;
    case VK_NEXT:
        // A page moves by one row less than the view. With 10 rows, entry 9 leads to 18 and the
        // top becomes 9, so the old entry stays visible as the first row.
        Select(l, s, at < 0 ? rows - 1 : at + rows - 1, true);
        break;
    case VK_HOME:
        Select(l, s, 0, true);
        break;
    case VK_END:
        Select(l, s, Count(s) - 1, true);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT Scroll(HWND l, List& s, WPARAM wParam)
{
    int rows = Rows(l, s);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        ScrollTo(l, s, s.top - 1);
        break;
    case SB_LINEDOWN:
        ScrollTo(l, s, s.top + 1);
        break;
    case SB_PAGEUP:
        ScrollTo(l, s, s.top - rows);
        break;
    case SB_PAGEDOWN:
        ScrollTo(l, s, s.top + rows);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The thumb position is asked for because the message itself carries only 16 bits of it,
        // too few for a list of more than 65,535 entries.
        SCROLLINFO si = {sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(l, SB_VERT, &si);
        ScrollTo(l, s, si.nTrackPos);
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

void SetListEntries(HWND l, std::vector<ListEntry> entries, int selection, int top)
{
    List* s = StateOf(l);
    if (s == nullptr) {
        return;
    }
    s->entries = std::move(entries);
    // An index outside the new entries means no selection. The parent gets no notification, since
    // the change is not the user's.
    s->selection = selection >= 0 && selection < Count(*s) ? selection : -1;
    s->top = std::max(0, top);
    UpdateScroll(l, *s);
    InvalidateRect(l, nullptr, FALSE);
}

LRESULT CALLBACK ListBoxProc(HWND l, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The state has to exist before FitWholeRows resizes the window, because the WM_SIZE this
        // brings is handled through it.
        List& s = StatesOf<List>().Make(l);
        s.notify = (cs->style & LBS_NOTIFY) != 0;
        s.integral = (cs->style & LBS_NOINTEGRALHEIGHT) == 0;
        Measure(l, s);
        FitWholeRows(l, s);
        UpdateScroll(l, s);
        return 0;
    }
    List* s = StateOf(l);
    if (s == nullptr) {
        return DefWindowProcA(l, message, wParam, lParam);
    }
    switch (message) {
    case WM_NCDESTROY:
        StatesOf<List>().Drop(l);
        return DefWindowProcA(l, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // The order counts: the new row height decides the fitted window height, and both decide
        // the number of rows given to the scroll bar.
        Measure(l, *s);
        FitWholeRows(l, *s);
        UpdateScroll(l, *s);
        InvalidateRect(l, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
        FitWholeRows(l, *s);
        UpdateScroll(l, *s);
        return 0;
    case WM_SETREDRAW:
        s->redraw = wParam != FALSE;
        if (s->redraw) {
            // Catches up on what UpdateScroll skipped while redraw was off, including the clamping
            // of the top row.
            UpdateScroll(l, *s);
        }
        return DefWindowProcA(l, message, wParam, lParam);
    case WM_GETDLGCODE:
        // Asks the dialog to leave the arrow keys and characters to the list instead of using them
        // for moving between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        Paint(l, *s);
        return 0;
    case WM_SETFOCUS:
        NoteDialogFocus(l);
        InvalidateRect(l, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        // The selection band changes colour with the focus, so the list is painted again on both
        // gaining and losing it.
        InvalidateRect(l, nullptr, FALSE);
        return 0;
    case LB_ADDSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        s->entries.push_back(ListEntry{text != nullptr ? text : "", 0});
        UpdateScroll(l, *s);
        InvalidateRect(l, nullptr, FALSE);
        return Count(*s) - 1;
    }
    case LB_RESETCONTENT:
        s->entries.clear();
        s->selection = -1;
        s->top = 0;
        UpdateScroll(l, *s);
        InvalidateRect(l, nullptr, FALSE);
        return 0;
    case LB_GETCOUNT:
        return Count(*s);
    case LB_GETCURSEL:
        return s->selection;
    case LB_SETCURSEL:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= Count(*s)) {
            s->selection = -1;
            InvalidateRect(l, nullptr, FALSE);
            return static_cast<int>(wParam) == -1 ? 0 : LB_ERR;
        }
        Select(l, *s, static_cast<int>(wParam), false);
        return static_cast<LRESULT>(wParam);
    case LB_GETTEXTLEN:
    case LB_GETTEXT:
    case LB_GETITEMDATA:
    case LB_SETITEMDATA: {
        // The comparison is unsigned, so an index of -1 is refused as well.
        if (wParam >= s->entries.size()) {
            return LB_ERR;
        }
        ListEntry& e = s->entries[wParam];
        if (message == LB_GETTEXTLEN) {
            return static_cast<LRESULT>(e.text.size());
        }
        if (message == LB_GETITEMDATA) {
            return e.data;
        }
        if (message == LB_SETITEMDATA) {
            e.data = lParam;
            return 0;
        }
        // LB_GETTEXT: the caller's buffer holds LB_GETTEXTLEN characters and the end.
        char* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr) {
            return LB_ERR;
        }
        e.text.copy(buffer, e.text.size());
        // std::string::copy writes no terminator, so it is added here.
        buffer[e.text.size()] = '\0';
        return static_cast<LRESULT>(e.text.size());
    }
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        ScrollTo(l, *s, static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return s->itemHeight;
    case WM_KEYDOWN:
        return Key(l, *s, wParam);
    case WM_VSCROLL:
        return Scroll(l, *s, wParam);
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Three rows a notch. Turning the wheel towards the user gives negative notches: two of
        // them raise the top by 6.
        ScrollTo(l, *s, s->top - 3 * notches);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != l) {
            SetFocus(l);
        }
        int index = EntryAt(*s, GET_Y_LPARAM(lParam));
        if (index >= 0) {
            Select(l, *s, index, true);
            if (message == WM_LBUTTONDBLCLK) {
                Notify(l, *s, LBN_DBLCLK);
                // A double-click starts no tracking, so moving the pointer before the release does
                // not drag the selection off the entry just reported.
                return 0;
            }
        }
        s->tracking = true;
        SetCapture(l);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking) {
            int y = GET_Y_LPARAM(lParam);
            RECT r;
            GetClientRect(l, &r);
            // Above the list the target is the row before the top, below it the first row past the
            // view. Select reveals it, so dragging outside scrolls by one row for each mouse move.
            int index = y < 0 ? s->top - 1 : y >= r.bottom ? s->top + Rows(l, *s) : EntryAt(*s, y);
            // With the top at 0 and the pointer above the list, index is -1 and Select clamps it
            // to the first entry. Elsewhere -1 means empty space and leaves the selection alone.
            if (index >= 0 || y < 0) {
                Select(l, *s, index, true);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->tracking = false;
        return 0;
    default:
        return DefWindowProcA(l, message, wParam, lParam);
    }
}

}  // namespace user
