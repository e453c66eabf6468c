// The map size dialog: two drop-down lists that set the columns and rows in use, live.
#pragma once

#include <windows.h>

extern HWND WidthList;
extern HWND HeightList;

INT_PTR CALLBACK MapSizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the dialog modally over the main window; what it closes with is not used.
void ShowMapSizeDialog();
