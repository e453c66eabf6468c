// Menu tracking: the modal loop that runs the menu bar and TrackPopupMenu on the program's one
// thread. It reads the pointer and the keys itself, opens and closes the popups, tells the
// owner what is happening (WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE) and
// posts the chosen command once the menus are gone. Everything else is dispatched as usual.
#include <windows.h>

#include <vector>

#include "menu_internal.h"
#include "window_internal.h"

namespace user {

namespace {

struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int selected = -1;
};

struct Tracker {
    HWND owner = nullptr;
    HMENU bar = nullptr;   // the menu bar being tracked; null for TrackPopupMenu
    HMENU root = nullptr;  // the menu of TrackPopupMenu
    UINT flags = 0;        // TPM_ flags
    bool notify = true;
    int title = -1;        // the highlighted bar title
    bool barOpen = false;  // moving along the bar opens each title's popup
    std::vector<Level> levels;
    bool ended = false;
    bool endedByKey = false;
    int toggleKey = 0;  // Alt or F10 pressed inside the loop: its release leaves the menu
    bool chosen = false;
    UINT command = 0;
};

Tracker* Active = nullptr;

void Notify(Tracker& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t.notify && IsWindow(t.owner)) {
        SendMessageA(t.owner, message, wParam, lParam);
    }
}

const MenuItem* ItemOf(HMENU menu, int index)
{
    Menu* m = GetMenuObject(menu);
    if (m == nullptr || index < 0 || static_cast<size_t>(index) >= m->items.size()) {
        return nullptr;
    }
    return &m->items[index];
}

// WM_MENUSELECT for a newly highlighted item: popups by position, other items by command.
void NoteSelected(Tracker& t, HMENU menu, int index, bool pointer)
{
    const MenuItem* it = ItemOf(menu, index);
    if (it == nullptr) {
        return;
    }
    UINT flags = MF_HILITE | (it->state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) |
                 (pointer ? MF_MOUSESELECT : 0);
    UINT item = it->id;
    if (it->subMenu != nullptr) {
        flags |= MF_POPUP;
        item = static_cast<UINT>(index);
    }
    Notify(t, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
}

void CloseFrom(Tracker& t, size_t depth)
{
    while (t.levels.size() > depth) {
        Level l = t.levels.back();
        t.levels.pop_back();
        DestroyWindow(l.window);
        if (IsMenu(l.menu)) {
            Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
        }
    }
}

void End(Tracker& t)
{
    t.ended = true;
}

void SelectItem(Tracker& t, size_t depth, int index, bool pointer)
{
    if (depth >= t.levels.size() || t.levels[depth].selected == index) {
        return;
    }
    CloseFrom(t, depth + 1);
    t.levels[depth].selected = index;
    SetPopupSelection(t.levels[depth].window, index);
    if (index >= 0) {
        NoteSelected(t, t.levels[depth].menu, index, pointer);
    }
}

// Moves the highlight of the innermost popup by `step` items, past separators, wrapping.
void MoveSelection(Tracker& t, int step)
{
    if (t.levels.empty()) {
        return;
    }
    Level& l = t.levels.back();
    Menu* m = GetMenuObject(l.menu);
    if (m == nullptr || m->items.empty()) {
        return;
    }
    int n = static_cast<int>(m->items.size());
    int i = l.selected < 0 ? (step > 0 ? -1 : n) : l.selected;
    for (int tries = 0; tries < n; tries++) {
        i = (i + step + n) % n;
        if (!IsSeparator(m->items[i])) {
            SelectItem(t, t.levels.size() - 1, i, false);
            return;
        }
    }
}

// Sends WM_INITMENUPOPUP, then shows the popup; false when it has nothing to show.
bool OpenPopup(Tracker& t, HMENU menu, POINT at, const RECT* avoid, int position, int select)
{
    Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
    Menu* m = GetMenuObject(menu);
    if (t.ended || m == nullptr || m->items.empty() || !IsWindow(t.owner)) {
        return false;
    }
    HWND window = CreateMenuPopup(menu, t.owner, at, avoid != nullptr ? 0 : t.flags, avoid);
    if (window == nullptr) {
        return false;
    }
    ShowWindow(window, SW_SHOWNA);
    t.levels.push_back(Level{menu, window, -1});
    if (select != 0) {
        MoveSelection(t, select);
    }
    return true;
}

// Opens the submenu of the highlighted item of popup `depth` beside that item.
void OpenSubmenu(Tracker& t, size_t depth, int select)
{
    if (depth >= t.levels.size() || t.levels.size() != depth + 1) {
        return;
    }
    Level l = t.levels[depth];
    const MenuItem* it = ItemOf(l.menu, l.selected);
    if (it == nullptr || it->subMenu == nullptr || IsGrayed(*it)) {
        return;
    }
    RECT r = PopupItemOnScreen(l.window, l.selected);
    OpenPopup(t, it->subMenu, POINT{r.right, r.top - 3}, nullptr, l.selected, select);
}

// Highlights a bar title; with `open` its popup comes up below it, `select` picking its first
// (1) or last (-1) item as keyboard navigation does.
void SelectTitle(Tracker& t, int title, bool pointer, bool open, int select)
{
    Menu* bar = GetMenuObject(t.bar);
    if (bar == nullptr || title < 0 || static_cast<size_t>(title) >= bar->items.size()) {
        return;
    }
    if (title == t.title && (!open || !t.levels.empty())) {
        return;
    }
    CloseFrom(t, 0);
    t.barOpen = open;
    if (title != t.title) {
        t.title = title;
        InvalidateFrame(t.owner);
        NoteSelected(t, t.bar, title, pointer);
    }
    const MenuItem* it = ItemOf(t.bar, title);
    if (!open || t.ended || it == nullptr || it->subMenu == nullptr || IsGrayed(*it)) {
        return;
    }
    std::vector<RECT> titles = MenuBarTitlesOnScreen(t.owner);
    if (static_cast<size_t>(title) < titles.size()) {
        RECT r = titles[title];
        OpenPopup(t, it->subMenu, POINT{r.left, r.bottom}, &r, title, select);
    }
}

void Choose(Tracker& t, size_t depth, int index)
{
    const MenuItem* it = ItemOf(t.levels[depth].menu, index);
    if (it == nullptr || IsGrayed(*it) || IsSeparator(*it)) {
        return;
    }
    if (it->subMenu != nullptr) {
        SelectItem(t, depth, index, false);
        OpenSubmenu(t, depth, 1);
        return;
    }
    t.chosen = true;
    t.command = it->id;
    End(t);
}

int TitleAt(Tracker& t, POINT p)
{
    if (t.bar == nullptr) {
        return -1;
    }
    std::vector<RECT> titles = MenuBarTitlesOnScreen(t.owner);
    for (size_t i = 0; i < titles.size(); i++) {
        if (PtInRect(&titles[i], p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsPointerMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT m)
{
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

void OnPointer(Tracker& t, const MSG& m)
{
    UINT msg = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK
                   ? m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE
                   : m.message;
    if (msg == WM_MOUSEWHEEL) {
        return;
    }
    POINT p = m.pt;
    int depth = -1;
    for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; i--) {
        if (PopupContains(t.levels[i].window, p)) {
            depth = i;
            break;
        }
    }
    int title = depth < 0 ? TitleAt(t, p) : -1;
    bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
    bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
    if (msg == WM_MOUSEMOVE) {
        if (depth >= 0) {
            int index = PopupItemAt(t.levels[depth].window, p);
            if (index >= 0 || t.levels.size() == static_cast<size_t>(depth) + 1) {
                SelectItem(t, depth, index, true);
                OpenSubmenu(t, depth, 0);
            }
        } else if (title >= 0 && (t.barOpen || t.levels.empty())) {
            SelectTitle(t, title, true, t.barOpen, 0);
        } else if (!t.levels.empty()) {
            // Off every popup the innermost one keeps no highlight, unless it leads to a submenu.
            Level& l = t.levels.back();
            const MenuItem* it = ItemOf(l.menu, l.selected);
            if (it != nullptr && it->subMenu == nullptr) {
                SelectItem(t, t.levels.size() - 1, -1, true);
            }
        }
        return;
    }
    if (down) {
        if (depth >= 0) {
            return;
        }
        if (title >= 0 && !(title == t.title && t.barOpen && !t.levels.empty())) {
            SelectTitle(t, title, true, true, 0);
            return;
        }
        // A press outside every menu, or on the title whose popup is open, closes the menus.
        End(t);
        return;
    }
    if (up && depth >= 0) {
        bool chooses = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
        int index = PopupItemAt(t.levels[depth].window, p);
        if (chooses && index >= 0) {
            SelectItem(t, depth, index, true);
            if (!t.ended) {
                Choose(t, depth, index);
            }
        }
    }
}

// The items of a menu whose access key is `key`.
std::vector<int> ItemsWithKey(HMENU menu, char key)
{
    std::vector<int> found;
    if (Menu* m = GetMenuObject(menu)) {
        for (size_t i = 0; i < m->items.size(); i++) {
            if (!IsSeparator(m->items[i]) && AccessKey(m->items[i].text) == key) {
                found.push_back(static_cast<int>(i));
            }
        }
    }
    return found;
}

void OnAccessKey(Tracker& t, char key)
{
    if (t.levels.empty()) {
        std::vector<int> titles = t.bar != nullptr ? ItemsWithKey(t.bar, key) : std::vector<int>{};
        if (titles.empty()) {
            MessageBeep(0);
        } else {
            SelectTitle(t, titles[0], false, true, 1);
        }
        return;
    }
    size_t depth = t.levels.size() - 1;
    Level& l = t.levels[depth];
    std::vector<int> items = ItemsWithKey(l.menu, key);
    if (items.empty()) {
        MessageBeep(0);
        return;
    }
    if (items.size() == 1) {
        SelectItem(t, depth, items[0], false);
        if (!t.ended) {
            Choose(t, depth, items[0]);
        }
        return;
    }
    // Several items share the key: the highlight moves to the next of them, nothing is chosen.
    int next = items[0];
    for (int i : items) {
        if (i > l.selected) {
            next = i;
            break;
        }
    }
    SelectItem(t, depth, next, false);
}

void StepTitle(Tracker& t, int step)
{
    Menu* bar = GetMenuObject(t.bar);
    if (bar == nullptr || bar->items.empty()) {
        return;
    }
    int n = static_cast<int>(bar->items.size());
    SelectTitle(t, ((t.title < 0 ? 0 : t.title) + step + n) % n, false, t.barOpen, 1);
}

void OnKey(Tracker& t, const MSG& m)
{
    int vk = static_cast<int>(m.wParam);
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        if (vk == t.toggleKey) {
            t.endedByKey = true;
            End(t);
        }
        return;
    }
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) {
        return;
    }
    t.toggleKey = 0;
    Level* top = t.levels.empty() ? nullptr : &t.levels.back();
    switch (vk) {
    case VK_MENU:
    case VK_F10:
        // As outside the menu, the key counts when it is released without another key. Only a
        // fresh press does: the repeats of an Alt held since Alt+letter opened the menu are
        // not a second press, and its release leaves the menu open.
        if (!(m.lParam & (1L << 30))) {
            t.toggleKey = vk;
        }
        return;
    case VK_ESCAPE:
        if (top == nullptr || (t.levels.size() == 1 && t.bar == nullptr)) {
            t.endedByKey = true;
            End(t);
        } else if (t.levels.size() == 1) {
            CloseFrom(t, 0);  // back to the highlighted bar title
            t.barOpen = false;
        } else {
            CloseFrom(t, t.levels.size() - 1);
        }
        return;
    case VK_LEFT:
        if (t.levels.size() > 1) {
            CloseFrom(t, t.levels.size() - 1);
        } else {
            StepTitle(t, -1);
        }
        return;
    case VK_RIGHT: {
        const MenuItem* it = top != nullptr ? ItemOf(top->menu, top->selected) : nullptr;
        if (it != nullptr && it->subMenu != nullptr && !IsGrayed(*it)) {
            OpenSubmenu(t, t.levels.size() - 1, 1);
        } else {
            StepTitle(t, 1);
        }
        return;
    }
    case VK_UP:
    case VK_DOWN:
        if (top == nullptr) {
            SelectTitle(t, t.title, false, true, vk == VK_DOWN ? 1 : -1);
        } else {
            MoveSelection(t, vk == VK_DOWN ? 1 : -1);
        }
        return;
    case VK_RETURN:
        if (top == nullptr) {
            SelectTitle(t, t.title, false, true, 1);
        } else if (top->selected >= 0) {
            Choose(t, t.levels.size() - 1, top->selected);
            t.endedByKey = t.ended;
        }
        return;
    default:
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            OnAccessKey(t, static_cast<char>(vk));
            t.endedByKey = t.ended;
        }
        return;
    }
}

bool StillValid(const Tracker& t)
{
    if (!IsWindow(t.owner) || GetCapture() != t.owner) {
        return false;
    }
    if (t.bar != nullptr ? GetMenu(t.owner) != t.bar : !IsMenu(t.root)) {
        return false;
    }
    for (const Level& l : t.levels) {
        if (!IsMenu(l.menu) || !IsWindow(l.window)) {
            return false;
        }
    }
    return true;
}

void Begin(Tracker& t)
{
    Active = &t;
    SetCapture(t.owner);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    Notify(t, WM_ENTERMENULOOP, t.bar == nullptr, 0);
    Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(t.bar != nullptr ? t.bar : t.root), 0);
}

// The loop itself; returns with every popup closed and the owner told so.
void Run(Tracker& t)
{
    bool quit = false;
    int quitCode = 0;
    bool idleTold = false;
    while (!t.ended && StillValid(t)) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!idleTold) {
                // Told once each time the loop runs out of work, with everything painted.
                idleTold = true;
                HWND shown = t.levels.empty() ? t.owner : t.levels.back().window;
                Notify(t, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(shown));
                continue;
            }
            WaitMessage();
            idleTold = false;
            continue;
        }
        idleTold = false;
        if (m.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (IsPointerMessage(m.message)) {
            OnPointer(t, m);
        } else if (IsKeyMessage(m.message)) {
            OnKey(t, m);
        } else {
            DispatchMessageA(&m);
        }
    }
    CloseFrom(t, 0);
    if (t.bar != nullptr && IsWindow(t.owner)) {
        t.title = -1;
        InvalidateFrame(t.owner);
    }
    Active = nullptr;
    if (GetCapture() == t.owner) {
        ReleaseCapture();
    }
    Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(t, WM_EXITMENULOOP, t.bar == nullptr, 0);
    if (t.endedByKey) {
        // The characters of the key that ended the menu come as text right behind it; they
        // were meant for the menu, not for the window that has the focus.
        MSG c;
        for (UINT message : {WM_CHAR, WM_SYSCHAR}) {
            while (!quit && PeekMessageA(&c, nullptr, message, message, PM_REMOVE)) {
                if (c.message == WM_QUIT) {
                    quit = true;
                    quitCode = static_cast<int>(c.wParam);
                }
            }
        }
    }
    if (quit) {
        PostQuitMessage(quitCode);
    }
}

}  // namespace

int MenuBarHotTitle(HMENU bar)
{
    return Active != nullptr && Active->bar == bar ? Active->title : -1;
}

bool MenuTracking()
{
    return Active != nullptr;
}

void TrackMenuBar(HWND window, int title, bool pointer, char key)
{
    HMENU bar = GetMenu(window);
    Menu* m = GetMenuObject(bar);
    if (Active != nullptr || m == nullptr || m->items.empty()) {
        return;
    }
    int start = pointer ? title : 0;
    if (!pointer && key != 0) {
        std::vector<int> titles = ItemsWithKey(bar, key);
        if (titles.empty()) {
            MessageBeep(0);
            return;
        }
        start = titles[0];
    }
    Tracker t;
    t.owner = window;
    t.bar = bar;
    Begin(t);
    SelectTitle(t, start, pointer, pointer || key != 0, pointer ? 0 : 1);
    Run(t);
    if (t.chosen && IsWindow(window)) {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(t.command, 0), 0);
    }
}

}  // namespace user

using namespace user;

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    Menu* m = GetMenuObject(menu);
    if (Active != nullptr || m == nullptr || m->items.empty() || !IsWindow(owner)) {
        return FALSE;
    }
    Tracker t;
    t.owner = owner;
    t.root = menu;
    t.flags = flags;
    t.notify = !(flags & TPM_NONOTIFY);
    Begin(t);
    if (!OpenPopup(t, menu, POINT{x, y}, nullptr, 0, 0)) {
        t.ended = true;
    }
    Run(t);
    if (flags & TPM_RETURNCMD) {
        return t.chosen ? static_cast<BOOL>(t.command) : 0;
    }
    if (t.chosen && t.notify && IsWindow(owner)) {
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(t.command, 0), 0);
    }
    return TRUE;
}

BOOL WINAPI EndMenu(void)
{
    if (Active != nullptr) {
        End(*Active);
    }
    return TRUE;
}
