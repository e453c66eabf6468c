// The menu states and the context menus. The states are computed only as a popup opens:
// between openings the menu bar keeps those of its last refresh, and accelerators are judged
// against them.
#include "app/menus.h"

#include "app/main_window.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "resources/resource.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"

namespace {

// Zero-based places of the popups in the menu bar, so the order in the menu resource must agree
// with them.
constexpr int EDIT_POSITION = 1;
constexpr int VIEW_POSITION = 2;

UINT GrayedIf(bool grayed)
{
    return MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED);
}

}  // namespace

void SetMenuItemState(HMENU menu, UINT id, UINT state)
{
    // The mask limits both calls to the state, so the item's text and id stay as they are.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    GetMenuItemInfoA(menu, id, FALSE, &info);
    info.fState = state;
    SetMenuItemInfoA(menu, id, FALSE, &info);
}

void UpdateMenuBarState(HMENU popup, int position)
{
    if (position == EDIT_POSITION) {
        EnableMenuItem(popup, IDM_UNDO, GrayedIf(UndoEmpty != 0));
        EnableMenuItem(popup, IDM_REDO, GrayedIf(RedoEmpty != 0));
        // The mode is used as an offset from the first mode id, so the mode numbers and the three
        // ids must run in the same order: mode 0 marks IDM_MODE_SELECT, mode 2 the id two above
        // it.
        CheckMenuRadioItem(popup, IDM_MODE_SELECT, IDM_MODE_FILL, IDM_MODE_SELECT + EditMode, MF_BYCOMMAND);
        UINT selectOnly = GrayedIf(EditMode != MODE_SELECT);
        EnableMenuItem(popup, IDM_CUT, selectOnly);
        EnableMenuItem(popup, IDM_COPY, selectOnly);
        EnableMenuItem(popup, IDM_PASTE, selectOnly);
        EnableMenuItem(popup, IDM_SELECT_ALL, selectOnly);
        // This has to follow the mode test, which would otherwise enable Paste again. It only ever
        // grays: in select mode with no clip, Paste is enabled above and grayed here.
        if (!HasClip()) {
            EnableMenuItem(popup, IDM_PASTE, GrayedIf(true));
        }
    } else if (position == VIEW_POSITION) {
        SetMenuItemState(popup, IDM_GRID, ShowGrid != 0 ? MFS_CHECKED : 0);
    }
}

void UpdateContextMenuState(HMENU popup)
{
    EnableMenuItem(popup, IDM_UNDO, GrayedIf(UndoEmpty != 0));
    EnableMenuItem(popup, IDM_REDO, GrayedIf(RedoEmpty != 0));
    // The popup is freshly loaded for each opening, so Paste needs no enabling here; it keeps its
    // resource state when there is a clip.
    if (!HasClip()) {
        EnableMenuItem(popup, IDM_PASTE, GrayedIf(true));
    }
}

void OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    UINT item = LOWORD(wParam);
    UINT flags = HIWORD(wParam);
    // The closing notification has flags 0xFFFF and no menu; it names no popup.
    if (flags == 0xFFFF || (flags & (MF_POPUP | MF_SYSMENU)) == 0) {
        return;
    }
    // For an item that opens a popup, the low word is its position rather than a command id, and
    // lParam is the menu holding it.
    HMENU popup = GetSubMenu(reinterpret_cast<HMENU>(lParam), static_cast<int>(item));
    if (popup != nullptr) {
        UpdateMenuBarState(popup, static_cast<int>(item));
    }
}

void ShowContextMenu(HWND owner)
{
    // Stored before the popup opens, so the point is already set when the chosen command arrives.
    GetCursorPos(&ContextPoint);
    HMENU menu = LoadMenuA(AppInstance, MAKEINTRESOURCEA(IDR_CONTEXT_MENU));
    // The edit mode picks the popup by position, so the resource must list the popups in mode
    // order.
    HMENU popup = GetSubMenu(menu, EditMode);
    if (popup != nullptr) {
        UpdateContextMenuState(popup);
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, ContextPoint.x, ContextPoint.y,
                       0, owner, nullptr);
    }
    // The loaded menu belongs to no window, so it must be freed here, popup included. The posted
    // WM_COMMAND carries only an id and does not need it.
    DestroyMenu(menu);
}
