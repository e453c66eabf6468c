// The menu states, set when a menu-bar popup or a context menu opens, and the context menus.
#pragma once

#include <windows.h>

// Answers WM_MENUSELECT: a popup about to open gets its states refreshed.
void OnMenuSelect(WPARAM wParam, LPARAM lParam);
// Opens the current edit mode's context menu at the mouse cursor; the choice arrives later as
// an ordinary WM_COMMAND to owner.
void ShowContextMenu(HWND owner);
void UpdateMenuBarState(HMENU popup, int position);
void UpdateContextMenuState(HMENU popup);
// Replaces the whole state of the item with the given command, so the item ends up enabled.
void SetMenuItemState(HMENU menu, UINT id, UINT state);
