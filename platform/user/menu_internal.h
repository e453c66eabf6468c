// Menu objects as the window manager keeps them, for the menu calls, the accelerators and
// (later) the menu tracking. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "handle_table_internal.h"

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

using MenuTable = HandleTable<Menu, HandleTag::Menu>;
MenuTable& Menus();
Menu* GetMenuObject(HMENU menu);

struct MenuLocation {
    Menu* menu = nullptr;
    size_t index = 0;
    MenuItem& Item() const { return menu->items[index]; }
};

// Finds an item by position in `menu`, or by command anywhere in `menu` and its popups.
bool FindItem(HMENU menu, UINT item, bool byPosition, MenuLocation* found, int depth = 0);

}  // namespace user
