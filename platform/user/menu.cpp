// Menus: HMENU objects built from the program's menu resources or by hand, their items and
// item states, and the window's menu bar.
#include "menu_internal.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/rc/rc_tables_internal.h"
#include "window_internal.h"

namespace user {

// A function-local static is built on the first call, so the table is ready however early other
// code asks for a menu.
MenuTable& Menus()
{
    static MenuTable table;
    return table;
}

Menu* GetMenuObject(HMENU menu)
{
    return Menus().Get(menu);
}

// Scans for the first '&' that is not doubled and returns the character after it, with a to z
// raised to capitals: "Save && E&xit" skips the pair and gives 'X'. The bound i + 1 < size() copes
// with an empty text and ignores an '&' at the very end; both give 0.
char AccessKey(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            i++;
            continue;
        }
        char c = text[i + 1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return 0;
}

// Either flag alone is enough, so an item that is only MF_DISABLED also counts as grayed.
bool IsGrayed(const MenuItem& item)
{
    return (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
}

bool IsSeparator(const MenuItem& item)
{
    return (item.type & MFT_SEPARATOR) != 0;
}

// A position counts within this menu only, while a command id is looked for here first and then in
// the popups, depth first. *found is written only on success. It names the item by menu and index,
// so it must be used before items are added to or removed from that menu. The depth limit ends the
// recursion if popups lead back to one another.
bool FindItem(HMENU menu, UINT item, bool byPosition, MenuLocation* found, int depth)
{
    Menu* m = GetMenuObject(menu);
    if (m == nullptr || depth > 16) {
        return false;
    }
    if (byPosition) {
        if (item >= m->items.size()) {
            return false;
        }
        *found = MenuLocation{m, static_cast<size_t>(item)};
        return true;
    }
    for (size_t i = 0; i < m->items.size(); i++) {
        const MenuItem& it = m->items[i];
        // Build and AppendMenuA set no id on popups and separators, so these are passed over
        // rather than matched on an id that means nothing.
        if (it.subMenu == nullptr && !(it.type & MFT_SEPARATOR) && it.id == item) {
            *found = MenuLocation{m, i};
            return true;
        }
    }
    // By command, popups are searched too, as Windows does.
    for (const MenuItem& it : m->items) {
        // This runs only after the whole level above has failed, so with a duplicate id an item of
        // this menu wins over one inside an earlier popup.
        if (it.subMenu != nullptr && FindItem(it.subMenu, item, false, found, depth + 1)) {
            return true;
        }
    }
    return false;
}

namespace {

// The table owns the Menu. The handle is what Add returned and is turned back into an object only
// through GetMenuObject.
HMENU NewMenu(bool popup)
{
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    return reinterpret_cast<HMENU>(Menus().Add(std::move(m)));
}

void DestroyTree(HMENU menu, int depth)
{
    // The menu leaves the table before its popups are visited, so a popup that leads back to it
    // finds nothing to destroy. The local pointer keeps the items alive for the loop below.
    std::unique_ptr<Menu> m = Menus().Remove(menu);
    if (m == nullptr || depth > 16) {
        return;
    }
    for (const MenuItem& it : m->items) {
        if (it.subMenu != nullptr) {
            DestroyTree(it.subMenu, depth + 1);
        }
    }
}

// Builds the items at `depth` starting at index *i of a flattened resource menu.
void Build(HMENU menu, const rc::Menu& resource, size_t* i, uint8_t depth)
{
    // The index is shared by all levels of the recursion. With depths 0, 1, 1, 0 and a popup at
    // index 0, the inner call takes indexes 1 and 2, stops at 3 because its depth is 0, and this
    // loop goes on from there.
    while (*i < resource.count && resource.items[*i].depth == depth) {
        const rc::MenuItem& src = resource.items[*i];
        (*i)++;
        MenuItem item;
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one.
        item.text = src.text != nullptr ? src.text : "";
        item.state = src.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
        if (src.separator) {
            item.type = MFT_SEPARATOR;
        } else if (src.popup) {
            // The popup is made even if no deeper items follow; it is then simply empty.
            item.subMenu = NewMenu(true);
            Build(item.subMenu, resource, i, static_cast<uint8_t>(depth + 1));
        } else {
            item.id = src.id;
        }
        // The menu is looked up by handle for each item, so no Menu pointer is held across the
        // recursion, which adds menus to the table.
        if (Menu* m = GetMenuObject(menu)) {
            m->items.push_back(std::move(item));
        }
    }
    // Items deeper than expected (a malformed table) are skipped rather than misplaced.
    while (*i < resource.count && resource.items[*i].depth > depth) {
        (*i)++;
    }
}

// Packs state and type bits into one value and, for a popup, puts its item count in the bits from
// 8 up: a plain popup with 3 items gives MF_POPUP | 0x300.
UINT StateFlags(const MenuItem& it)
{
    UINT flags = it.state | (it.type & (MFT_SEPARATOR | MFT_RADIOCHECK | MFT_MENUBREAK | MFT_MENUBARBREAK));
    if (it.subMenu != nullptr) {
        Menu* sub = GetMenuObject(it.subMenu);
        flags |= MF_POPUP | (static_cast<UINT>(sub != nullptr ? sub->items.size() : 0) << 8);
    }
    return flags;
}

}  // namespace

}  // namespace user

using namespace user;

// Only integer resource ids are supported; a string name gives null. Each call builds a separate
// tree, so changes to one loaded menu do not show in another, and the caller ends it with
// DestroyMenu.
HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const rc::Menu* resource = rc::FindMenu(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) {
        return nullptr;
    }
    HMENU menu = NewMenu(false);
    size_t i = 0;
    Build(menu, *resource, &i, 0);
    return menu;
}

HMENU WINAPI CreateMenu(void)
{
    return NewMenu(false);
}
HMENU WINAPI CreatePopupMenu(void)
{
    return NewMenu(true);
}

// MF_POPUP decides whether idOrPopup is a menu handle or a command id. An appended popup belongs
// to this menu from then on, since DestroyMenu destroys it along with its parent.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* m = GetMenuObject(menu);
    if (m == nullptr) {
        return FALSE;
    }
    MenuItem item;
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    item.type = flags & (MFT_SEPARATOR | MFT_MENUBREAK | MFT_MENUBARBREAK | MFT_RADIOCHECK);
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
        // The handle is checked before anything is stored, so a refused call leaves the menu
        // unchanged.
        if (GetMenuObject(sub) == nullptr || sub == menu) {
            return FALSE;
        }
        item.subMenu = sub;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(idOrPopup);
    }
    if (!(flags & MF_SEPARATOR) && text != nullptr) {
        item.text = text;
    }
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu)
{
    if (GetMenuObject(menu) == nullptr) {
        return FALSE;
    }
    // A window whose menu bar this was no longer has one.
    Windows().ForEach([menu](uintptr_t, Window* w) {
        if (w->menu == menu && !w->destroying) {
            w->menu = nullptr;
        }
    });
    // This comes after the windows have let go of the handle, and takes the popups below the menu
    // with it.
    DestroyTree(menu, 0);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu)
{
    return GetMenuObject(menu) != nullptr;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position)
{
    Menu* m = GetMenuObject(menu);
    // The sign is tested before the cast, which would turn a negative position into a huge index.
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
        return nullptr;
    }
    return m->items[position].subMenu;
}

int WINAPI GetMenuItemCount(HMENU menu)
{
    Menu* m = GetMenuObject(menu);
    // -1 tells an invalid handle from a menu that has no items.
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position)
{
    Menu* m = GetMenuObject(menu);
    if (m == nullptr || position < 0 || static_cast<size_t>(position) >= m->items.size() ||
        m->items[position].subMenu != nullptr) {
        return static_cast<UINT>(-1);
    }
    return m->items[position].id;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MenuLocation at;
    if (!FindItem(menu, item, (flags & MF_BYPOSITION) != 0, &at)) {
        // Zero is the valid state of an enabled, unchecked item, so failure needs a value of its
        // own.
        return static_cast<UINT>(-1);
    }
    return StateFlags(at.Item());
}

UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    MenuLocation at;
    if (!FindItem(menu, item, (enable & MF_BYPOSITION) != 0, &at)) {
        return static_cast<UINT>(-1);
    }
    MenuItem& it = at.Item();
    UINT old = it.state & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together and the others kept. MF_ENABLED is 0, so passing it clears
    // both; graying a checked item leaves the check in place and returns 0 as the old state.
    it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    MenuLocation at;
    if (!FindItem(menu, item, (check & MF_BYPOSITION) != 0, &at)) {
        return static_cast<DWORD>(-1);
    }
    MenuItem& it = at.Item();
    DWORD old = it.state & MF_CHECKED;
    it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

// Marks one item of a range and clears the rest. With ids 40, 41 and 42 in the range and check 41,
// only 41 ends up checked, with the radio mark. If check names no item in the range, all of them
// are still cleared and the result is FALSE.
BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    bool byPosition = (flags & MF_BYPOSITION) != 0;
    MenuLocation from, to;
    // Found by command, the two ends may lie in different popups, where their indexes would not
    // form a range.
    if (!FindItem(menu, first, byPosition, &from) || !FindItem(menu, last, byPosition, &to) ||
        from.menu != to.menu) {
        return FALSE;
    }
    // The ends may be given in either order.
    size_t a = std::min(from.index, to.index), b = std::max(from.index, to.index);
    bool any = false;
    for (size_t i = a; i <= b; i++) {
        MenuItem& it = from.menu->items[i];
        if (it.subMenu != nullptr || (it.type & MFT_SEPARATOR)) {
            continue;
        }
        bool on = byPosition ? i == check : it.id == check;
        if (on) {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
            any = true;
        } else {
            it.state &= ~MF_CHECKED;
            it.type &= ~MFT_RADIOCHECK;
        }
    }
    return any ? TRUE : FALSE;
}

BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info)
{
    MenuLocation at;
    // A structure that ends before hbmpItem is accepted, because that member is never touched
    // here.
    if (info == nullptr || info->cbSize < offsetof(MENUITEMINFOA, hbmpItem) ||
        !FindItem(menu, item, byPosition != FALSE, &at)) {
        return FALSE;
    }
    const MenuItem& it = at.Item();
    if (info->fMask & MIIM_STATE) {
        info->fState = it.state;
    }
    if (info->fMask & MIIM_ID) {
        info->wID = it.id;
    }
    if (info->fMask & MIIM_SUBMENU) {
        info->hSubMenu = it.subMenu;
    }
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        info->fType = it.type;
    }
    if (info->fMask & MIIM_DATA) {
        info->dwItemData = it.data;
    }
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // Without a buffer the caller asks for the length; text that does not fit is refused.
        UINT needed = static_cast<UINT>(it.text.size());
        // For the text "Open", a null buffer yields cch 4, a buffer of 4 is refused because the
        // terminator needs a fifth byte, and a buffer of 5 is filled with cch set to 4. On refusal
        // the other requested fields have already been written.
        if (info->dwTypeData == nullptr || info->cch == 0) {
            info->cch = needed;
        } else if (info->cch <= needed) {
            info->cch = needed;
            return FALSE;
        } else {
            memcpy(info->dwTypeData, it.text.c_str(), needed + 1);
            info->cch = needed;
        }
    }
    return TRUE;
}

BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info)
{
    MenuLocation at;
    if (info == nullptr || info->cbSize < offsetof(MENUITEMINFOA, hbmpItem) ||
        !FindItem(menu, item, byPosition != FALSE, &at)) {
        return FALSE;
    }
    MenuItem& it = at.Item();
    // The new popup is checked before any field is changed, so a bad handle leaves the item as it
    // was. A null handle is allowed and makes the item an ordinary one.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != nullptr &&
        GetMenuObject(info->hSubMenu) == nullptr) {
        return FALSE;
    }
    if (info->fMask & MIIM_STATE) {
        it.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    }
    if (info->fMask & MIIM_ID) {
        it.id = info->wID;
    }
    if (info->fMask & MIIM_SUBMENU) {
        it.subMenu = info->hSubMenu;
    }
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        it.type = info->fType;
    }
    if (info->fMask & MIIM_DATA) {
        it.data = info->dwItemData;
    }
    // The type has been stored by now, so an item turned into a separator by this same call keeps
    // its old text.
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData != nullptr &&
        !(it.type & MFT_SEPARATOR)) {
        it.text = info->dwTypeData;
    }
    return TRUE;
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags)
{
    MenuLocation at;
    if (!FindItem(menu, item, (flags & MF_BYPOSITION) != 0, &at)) {
        return 0;
    }
    const std::string& s = at.Item().text;
    if (text == nullptr || maxCount <= 0) {
        return static_cast<int>(s.size());
    }
    // One byte is kept for the terminator: "Open" with maxCount 3 gives "Op" and returns 2. The
    // check above ensures that maxCount - 1 cannot wrap.
    size_t n = std::min(s.size(), static_cast<size_t>(maxCount) - 1);
    memcpy(text, s.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

HMENU WINAPI GetMenu(HWND window)
{
    Window* w = GetWindow(window);
    return w != nullptr && IsTopLevel(w) ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND window, HMENU menu)
{
    Window* w = GetWindow(window);
    if (w == nullptr || !IsTopLevel(w) || (menu != nullptr && GetMenuObject(menu) == nullptr)) {
        return FALSE;
    }
    // NonClientChanged needs the client area as it was, so it is read before the new menu can
    // alter the bar's height. The previous menu is not destroyed and can be set again.
    RECT oldClient = ClientInWindow(w);
    w->menu = menu;
    UpdateMenuBarHeight(w);
    NonClientChanged(window, oldClient);
    return TRUE;
}

// The functions that change items touch only the Menu, so the bar's height is brought up to date
// here, after such changes.
BOOL WINAPI DrawMenuBar(HWND window)
{
    Window* w = GetWindow(window);
    if (w == nullptr) {
        return FALSE;
    }
    // Titles that changed may take another number of rows.
    RECT oldClient = ClientInWindow(w);
    UpdateMenuBarHeight(w);
    NonClientChanged(window, oldClient);
    return TRUE;
}
