// The system's control classes ("BUTTON", "STATIC", "COMBOBOX", "EDIT", "LISTBOX") as the
// dialog manager registers them, and what the common dialogs ask of a list box beyond its
// messages. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user {

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
constexpr char COMBO_LIST_CLASS[] = "ComboLBox";

// One entry of a "LISTBOX": its text and its value (LB_GETITEMDATA).
struct ListEntry {
    std::string text;
    LPARAM data = 0;
};
// Replaces every entry of a list box at once, with the given entry selected (-1: none) and
// the given one at the top as far as the list allows, without telling the parent: one step
// for a list of many thousands of entries that the caller keeps in order itself.
void SetListEntries(HWND list, std::vector<ListEntry> entries, int selection, int top);

}  // namespace user
