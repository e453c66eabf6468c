// Menu objects as the window manager keeps them, for the menu calls, the accelerators, the
// menu bar, popup menus and the tracking loop that runs them. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/handles/handle_table_internal.h"

namespace user {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_ flags
    UINT state = 0;          // MFS_ flags
    UINT id = 0;
    HMENU subMenu = nullptr;  // owned: destroyed with this menu
    ULONG_PTR data = 0;
    std::string text;  // UTF-8 with '&' access keys and '\t' before the shortcut column
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

using MenuTable = handles::OwningTable<Menu, handles::Tag::Menu>;
MenuTable& Menus();
Menu* GetMenuObject(HMENU menu);

struct MenuLocation {
    Menu* menu = nullptr;
    size_t index = 0;
    MenuItem& Item() const { return menu->items[index]; }
};

// Finds an item by position in `menu`, or by command anywhere in `menu` and its popups.
bool FindItem(HMENU menu, UINT item, bool byPosition, MenuLocation* found, int depth = 0);

// The access key of an item's text: the character after a single '&', upper-cased when it is
// an ASCII letter; 0 when the text has none.
char AccessKey(const std::string& text);
bool IsGrayed(const MenuItem& item);
bool IsSeparator(const MenuItem& item);

// The menu bar (menu_bar.cpp). Title rectangles of a window's menu bar in screen pixels.
std::vector<RECT> MenuBarTitlesOnScreen(HWND window);
// DefWindowProcA's handling of the presses and keys that open the menu bar (a press on a
// title, Alt or F10 alone, Alt with an access key); true when the message was one of them.
bool DefaultMenuBarMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Popup menus on their own borderless surfaces (menu_popup.cpp).
// Creates the hidden popup window that shows `menu`, placed at `at` (screen) as the TPM_
// alignment flags ask, and kept on the screen: when it does not fit on the asked side it goes
// to the other side of `at`, or of `avoid` (a bar title) when one is given.
HWND CreateMenuPopup(HMENU menu, HWND owner, POINT at, UINT flags, const RECT* avoid);
// Highlights one item (-1 for none) and repaints what changed.
void SetPopupSelection(HWND popup, int index);
// The item under a screen point, or -1 (also over separators and the border).
int PopupItemAt(HWND popup, POINT screen);
// An item's rectangle in screen pixels.
RECT PopupItemOnScreen(HWND popup, int index);
bool PopupContains(HWND popup, POINT screen);

// Tracking (menu_track.cpp). Runs the menu bar of a top-level window as a modal loop: from a
// press on a title (`title` >= 0, `pointer` true), from the keyboard with the first title
// selected (`key` 0), or straight into the popup whose access key is `key`.
void TrackMenuBar(HWND window, int title, bool pointer, char key);
// The bar title highlighted while `bar` is being tracked, or -1.
int MenuBarHotTitle(HMENU bar);
// Whether a menu loop runs now.
bool MenuTracking();

}  // namespace user
